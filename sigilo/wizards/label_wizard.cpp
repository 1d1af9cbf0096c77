// label_wizard.cpp - the label wizards' models: label name, title and field
// checks, registration, the owner texts' histories, the manager's rows, and
// the embedding plan and run.
#include "label_wizard.h"

#include <cstdio>
#include <ctime>
#include <set>

#include "cp932.h"
#include "image_file.h"
#include "key_store.h"
#include "sigilo_settings.h"
#include "wizard_files.h"
#include "utilities.h"

namespace sigilo {

const char* LabelHistoryKey(int field) {
  // One history entry per field is required, so every field index below kLabelFieldCount is in
  // range for the table.
  static_assert(std::size(sigilo_settings::kLabelHistories) == kLabelFieldCount);
  return sigilo_settings::kLabelHistories[field].prefix.data();
}

const char* LabelFieldCaption(int field) {
  // Indexed by field number, in the same order as the history table and LabelFieldText.
  static const char* const captions[kLabelFieldCount] = {"名前：", "住所：", "電話番号：",
                                                         "URL：",  "ﾒｰﾙ：",  "ｺﾒﾝﾄ："};
  return captions[field];
}

std::string LabelDateToday() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  // tm_year counts from 1900 and tm_mon from 0, hence the two offsets. The zero-padded widths give
  // a fixed "YYYY/MM/DD" form.
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

LabelCheck RegisterNewLabel(CRWMProfile& store, platform::Profile& profile, const NewLabel& in) {
  NewLabel label = in;
  label.number.clear();  // the page always takes the next free number
  std::string title;
  const LabelCheck check = RegisterLabel(store, label, title);
  if (!check.ok()) return check;
  // Histories change only after registration succeeded, and only for fields whose box is checked.
  // The texts come from `in`, not from the copy whose number was cleared.
  for (int f = 0; f < kLabelFieldCount; ++f)
    if (in.checked[f]) ShiftLabelHistory(profile, f, in.texts[f]);
  return {};
}

std::vector<std::string> LabelHistory(platform::Profile& profile, int field) {
  std::vector<std::string> out;
  // History slots are numbered 1 to kLabelHistoryDepth, with 1 the newest.
  for (int i = 1; i <= sigilo_settings::kLabelHistoryDepth; ++i) {
    std::string v = platform::read(profile, sigilo_settings::kLabelHistories[field], i);
    if (!v.empty()) out.push_back(v);
  }
  return out;
}

void ShiftLabelHistory(platform::Profile& profile, int field, const std::string& text) {
  const platform::StringSeries& history = sigilo_settings::kLabelHistories[field];
  // Repeating the newest entry leaves the history unchanged. A text that matches a lower entry is
  // still pushed, so it can appear twice.
  if (platform::read(profile, history, 1) == text) return;
  // Shifting bottom-up copies slot i into i+1 before slot i is overwritten. With depth 5, slot 4
  // goes to 5 first (the old fifth is lost), and slot 1 is then free for the new text.
  for (int i = sigilo_settings::kLabelHistoryDepth - 1; i >= 1; --i)
    platform::write(profile, history, i + 1, platform::read(profile, history, i));
  platform::write(profile, history, 1, text);
}

bool ListLabelRows(CRWMProfile& store, std::vector<LabelRow>& rows) {
  rows.clear();
  std::vector<std::string> names;
  if (!ListFilesByExt(names, store.LabelFolder(), "qzt")) return false;
  for (const std::string& name : names) {
    LabelRow row;
    // A file that fails to read is skipped; it does not fail the listing.
    if (!store.ReadLabelFile(store.LabelFolder() + "/" + name, row.fields)) continue;
    row.title = GetImageFileTitle(name);
    rows.push_back(std::move(row));
  }
  return true;
}

bool LabelDeleteEnabled(const std::vector<LabelRow>& rows) {
  if (rows.empty()) return false;
  // A single label at kHighestLabelNumber disables deletion for the whole list.
  for (const LabelRow& row : rows)
    if (LabelNumberValue(row.fields.number) == kHighestLabelNumber) return false;
  return true;
}

std::vector<std::string> LabelTextLines(const LabelFields& fields) {
  std::vector<std::string> lines;
  for (int f = 0; f < kLabelFieldCount; ++f) {
    const std::string& t = LabelFieldText(fields, f);
    if (!t.empty()) lines.push_back(LabelFieldCaption(f) + t);
  }
  return lines;
}

std::vector<LabelEmbedRow> PlanLabelEmbed(const std::vector<std::pair<std::string, std::string>>& items,
                                          const std::string& out_folder, int file_type) {
  std::vector<LabelEmbedRow> rows;
  int n = 0;
  for (const auto& [title, path] : items) {
    LabelEmbedRow row;
    // Numbering starts at 1 and follows item order: the second item, titled photo, shows as "(2)
    // photo".
    row.display_title = "(" + std::to_string(++n) + ") " + title;
    // Only file_type 1 gives ".bmp"; any other value gives ".jpg".
    row.out_name = title + "~WM" + (file_type == 1 ? ".bmp" : ".jpg");
    row.source = path;
    // out_folder is joined without a separator, so it has to end in "/".
    row.out_path = out_folder + row.out_name;
    // exists only feeds the overwrite notice. Two items with the same title get the same out_path,
    // and the run refuses the second.
    row.exists = FileExists(row.out_path) != 0;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace sigilo

namespace sigilo {

namespace {

// 1 GiB limit on reading the marked working BMP back for BMP output.
constexpr std::size_t kWorkBmpCap = std::size_t{1} << 30;

// The image at full size, unturned, as a 24-bit BMP at `bmp`.
bool write_work_bmp(const std::string& source, const std::string& bmp) {
  const dImagePtr<dDirectImage> image(LoadImageFitted(source, 0, 0, Fit::when_larger, 0));
  if (!image) return false;
  return WriteBmpFile(bmp, image.get()) > 0;
}

bool write_output(const std::string& bmp, const std::string& out, int file_type) {
  // For BMP the marked working file is copied byte for byte, so the embedded label is not
  // re-encoded. For JPEG it is loaded again and encoded.
  if (file_type == 1) {
    std::string bytes;
    if (read_regular_file(bmp, 0, kWorkBmpCap, bytes) != BASE_READ_OK) return false;
    return write_whole(out, bytes, BASE_MODE_KEEP);
  }
  const dImagePtr<dDirectImage> image(LoadImageFitted(bmp, 0, 0, Fit::when_larger, 0));
  if (!image) return false;
  return WriteJpegFile(out, image.get()) > 0;
}

}  // namespace

namespace {

LabelRunResult embed_row(CRWMProfile& store, const LabelEmbedRow& row, int file_type,
                         const std::string& work_bmp, std::set<std::string>& taken) {
  // The first row to claim an output path keeps it. A later row with the same path fails before
  // any file is touched, so it cannot overwrite the earlier result.
  if (!taken.insert(row.out_path).second) return {false, kRwmOutputFailed};
  if (!write_work_bmp(row.source, work_bmp)) return {false, kRwmTempFailed};
  // A nonzero EmbedLabel code becomes the status text through GetResultText. The output is written
  // only after embedding succeeded.
  int code = store.EmbedLabel(work_bmp);
  if (code != 0) return {false, CRWMProfile::GetResultText(code, 1)};
  if (!write_output(work_bmp, row.out_path, file_type)) return {false, kRwmOutputFailed};
  return {true, kRwmEmbedDone};
}

}  // namespace

std::vector<LabelRunResult> RunLabelEmbed(
    CRWMProfile& store, const std::vector<LabelEmbedRow>& rows, int file_type, const std::string& work_bmp,
    const std::function<void(std::size_t)>& on_row,
    const std::function<void(std::size_t, const LabelRunResult&)>& on_done) {
  // Sized up front so results[i] always belongs to rows[i], whatever each row's outcome.
  std::vector<LabelRunResult> results(rows.size());
  std::set<std::string> taken;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (on_row) on_row(i);
    results[i] = embed_row(store, rows[i], file_type, work_bmp, taken);
    if (on_done) on_done(i, results[i]);
  }
  // The working BMP is removed once, after all rows, whether they succeeded or not.
  DeleteFileForce(work_bmp);
  return results;
}

namespace {

void extract_row(CRWMProfile& store, LabelExtractRow& r, const std::string& work_bmp) {
  // Resetting first means a failed row never keeps an earlier run's title, fields or label column.
  r.title.clear();
  r.fields = {};
  r.label_column = kRwmNoLabelColumn;
  if (!write_work_bmp(r.path, work_bmp)) {
    r.status = kRwmTempFailed;
    return;
  }
  int code = store.ExtractLabel(work_bmp, r.title, r.fields);
  if (code != 0) {
    r.status = CRWMProfile::GetResultText(code, 0);
    return;
  }
  r.status = kRwmExtractOk;
  // The label column shows the title only on success; every failure leaves "------".
  r.label_column = r.title;
}

}  // namespace

void RunLabelExtract(CRWMProfile& store, std::vector<LabelExtractRow>& rows, const std::string& work_bmp,
                     const std::function<void(std::size_t)>& on_row,
                     const std::function<void(std::size_t)>& on_done) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (on_row) on_row(i);
    extract_row(store, rows[i], work_bmp);
    if (on_done) on_done(i);
  }
  DeleteFileForce(work_bmp);
}

}  // namespace sigilo

namespace sigilo {

LabelCheck EnsureLabelIdentity(CRWMProfile& store) {
  if (store.EnsureUserGuid()) return {};
  return {kRwmReadFailed, platform::PromptIcon::stop};
}

void WithdrawNewLabel(CRWMProfile& store) {
  // An empty title means nothing was registered on the way forward, so nothing is deleted.
  if (store.m_labelTitle.empty()) return;
  DeleteLabel(store, store.m_labelTitle);
  store.m_labelTitle.clear();
  // Clearing both fields means a second withdrawal finds nothing to delete.
  store.m_label = {};
}

}  // namespace sigilo
