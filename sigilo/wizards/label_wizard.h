// label_wizard.h - the models behind the label wizards, without Qt: the
// checks of the new-label page, the registration of a label, the owner
// texts' histories, the output plan of an embedding run and the label
// manager's rows. The pages show what these give back.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "prompter.h"
#include "rwm_profile.h"

namespace platform {
class Profile;
}

namespace sigilo {

// The history key prefix of a field ("RWM name", "RWM addr", ...).
const char* LabelHistoryKey(int field);
// The caption a field's text is shown behind ("名前：", ...).
const char* LabelFieldCaption(int field);

// Registers a new label by the label store's rule (RegisterLabel, with
// the next free number) and, on success, puts the checked texts into their
// histories.
LabelCheck RegisterNewLabel(CRWMProfile& store, platform::Profile& profile, const NewLabel& label);

// Today's local date as the label file keeps it.
std::string LabelDateToday();

// A field's history, newest first, empty entries skipped.
std::vector<std::string> LabelHistory(platform::Profile& profile, int field);
// Puts `text` first in the field's history unless it already is first;
// entries 1..4 move down one place and the fifth falls off.
void ShiftLabelHistory(platform::Profile& profile, int field, const std::string& text);

// The registered labels in listing order (invalid files are removed by
// the read).
struct LabelRow {
  std::string title;
  LabelFields fields;
};
// False when the label folder cannot be listed.
bool ListLabelRows(CRWMProfile& store, std::vector<LabelRow>& rows);
// The manager's delete button: some row, and no label numbered 65534.
bool LabelDeleteEnabled(const std::vector<LabelRow>& rows);
// The owner-text lines of a label: "名前：..." for each non-empty text.
std::vector<std::string> LabelTextLines(const LabelFields& fields);

// One row of an embedding run.
struct LabelEmbedRow {
  std::string display_title;  // "(1) photo"
  std::string out_name;       // "photo~WM.jpg"
  std::string source;
  std::string out_path;
  bool exists = false;  // a file of that path is there already
};
inline constexpr const char* kRwmOverwriteNotice =
    "注意： 保存ﾌｫﾙﾀﾞ内に、すでに出力画像ﾌｧｲﾙと同じ名前のﾌｧｲﾙが存在します。";
// The rows for the given (title, path) items, output folder (ending in
// "/") and type (0 JPEG, 1 BMP).
std::vector<LabelEmbedRow> PlanLabelEmbed(const std::vector<std::pair<std::string, std::string>>& items,
                                          const std::string& out_folder, int file_type);

}  // namespace sigilo

namespace sigilo {

inline constexpr const char* kRwmTempFailed = "作成/抽出中止：テンポラリファイルの作成に失敗しました";
inline constexpr const char* kRwmOutputFailed = "作成中止：出力画像ﾌｧｲﾙの書込に失敗しました";
inline constexpr const char* kRwmEmbedDone = "作成完了";
inline constexpr const char* kRwmStopped = "作成中止";
inline constexpr const char* kRwmExtractOk = "抽出成功";
inline constexpr const char* kRwmNoLabelColumn = "------";
// The working BMP of both runs, in the private temporary folder.
inline constexpr const char* kRwmWorkBmp = "Qzrwm.bmp";

// Outcome of one row of a run.
struct LabelRunResult {
  bool ok = false;
  std::string status;  // the status column
};

// Embeds the label in store.m_label into each row's
// image: the image is loaded at full size without rotation and written as
// a 24-bit BMP to `work_bmp`, the label is embedded there, and only then
// the output is written (JPEG, or the marked BMP copied into place), so a
// failed row leaves any file of the output's name as it was. A row whose
// output path an earlier row of the run already took is not run. `on_row`
// (may be empty) is told before each row starts, `on_done` (may be empty)
// each row's outcome. The working BMP is removed afterwards.
std::vector<LabelRunResult> RunLabelEmbed(
    CRWMProfile& store, const std::vector<LabelEmbedRow>& rows, int file_type, const std::string& work_bmp,
    const std::function<void(std::size_t)>& on_row,
    const std::function<void(std::size_t, const LabelRunResult&)>& on_done = {});

// One row of an extraction run.
struct LabelExtractRow {
  std::string display_title;
  std::string path;
  std::string title;  // the extracted label's title, empty without one
  LabelFields fields;
  std::string label_column;  // title or "------"
  std::string status;
};
// Reads the label of each row's image (loaded at full size without
// rotation, through `work_bmp`, which is removed afterwards). `on_row` is
// told before each row, `on_done` after it (both may be empty).
void RunLabelExtract(CRWMProfile& store, std::vector<LabelExtractRow>& rows, const std::string& work_bmp,
                     const std::function<void(std::size_t)>& on_row,
                     const std::function<void(std::size_t)>& on_done = {});

}  // namespace sigilo

namespace sigilo {

// The identity every label screen needs: made when missing; an unreadable
// one gives the read message (stop icon) and the screen does not open.
LabelCheck EnsureLabelIdentity(CRWMProfile& store);
// Back to the new-label page: the label registered on the way forward
// (store.m_labelTitle, the trimmed title) is deleted again.
void WithdrawNewLabel(CRWMProfile& store);

}  // namespace sigilo
