// vwm_plan.h - what the stamp and removal wizards decide before a run,
// without a window: the colour and size pages' notices from the summed fit
// counts, the stamp's size in image pixels, the pages' text tables, and the
// rows of the two output lists (names, columns, notices, refusals).
#pragma once

#include <string>
#include <vector>

#include "vwm_codes.h"
#include "vwm_profile.h"

namespace sigilo {

// A page's notice and the index it preselects.
struct PageDecision {
  std::string notice;
  int index = 0;
};
// counts: summed CountColorFits / CountSizeFits over `images` images.
PageDecision DecideColorPage(const int counts[kColorCount], int images, int profile_color);
PageDecision DecideSizePage(const int counts[kSizeCount], int images, int profile_size);

// The stamp picture's size in image pixels: picture x block x zoom, the
// block as the engine's fit test takes it. False for an index out of range
// or an empty picture.
bool StampPixelSize(int picture_w, int picture_h, int color_index, int size_index, int& width, int& height);

// Texts of the easy-stamp page ("" out of range).
std::string SeltempPositionText(int index);
std::string SeltempDensityText(int index);
std::string SeltempColorText(int negative, int color_index);
// "スタンプのサイズ：\n幅 %dピクセル X 高さ %dピクセル" (the output page's
// summary adds "\n", the position line and the density line).
std::string StampSizeText(int width, int height);
std::string OutputSummaryText(int width, int height, int position_index, int density_index);

// Status and column texts of the lists.
inline constexpr char kTextCut[] = "ｽﾀﾝﾌﾟが欠けて押されます";
inline constexpr char kTextOverwrite[] =
    "注意： 保存ﾌｫﾙﾀﾞ内に、すでに出力画像ﾌｧｲﾙと同じ名前のﾌｧｲﾙが存在します。";
inline constexpr char kTextRunning[] = "作成中";
inline constexpr char kTextCannotMake[] = "作成不可";
inline constexpr char kTextStopped[] = "作成中止";

// One selected image as the stamp list sees it.
struct StampSource {
  std::string path;           // the image file
  std::string title;          // the item's title
  int rotation = 0;           // 0..3, quarter turns
  int width = 0, height = 0;  // unrotated
  bool stamped = false;       // its key record's name can be read
};

struct StampRow {
  std::string title_col, size_col, jpeg_col, exe_col, status;
  std::string out_jpeg, out_exe;
  int shown_w = 0, shown_h = 0;
  // The output is the path of an earlier row: the row is not run.
  bool refused = false;
};

// The output name: the title when the folder is not the image's folder
// (another spelling of one folder is the same folder), else with "~1" or,
// for a stamped title ending in "~" and digits, the number plus one.
std::string StampOutputName(const StampSource& src, const std::string& folder);
// `folder` ends in "/"; stamp_w x stamp_h the stamp's size in pixels.
std::vector<StampRow> PlanStampRows(const std::vector<StampSource>& sources, const std::string& folder,
                                    int stamp_w, int stamp_h);

// One selected image as the removal list sees it.
struct RemovalSource {
  std::string path;
  std::string title;
  bool has_name = false;  // GetStampInfo read a kept name
  std::string kept_name;
  bool bad_name = false;  // the key record's kept name is no plain file name
};

struct RemovalRow {
  std::string title_col, name_col, status;
  std::string out_path;
  // Not run: no usable kept name (fails with `cannot_code`) or an earlier
  // row's output.
  bool cannot = false;
  VwmResult cannot_code = VwmResult::no_removal_program;
  bool refused = false;
};

std::vector<RemovalRow> PlanRemovalRows(const std::vector<RemovalSource>& sources, const std::string& folder);

// A row's first column: "(<row>) <title>", the row 1-based.
std::string RowLabel(int row, const std::string& title);

// True when both paths name one existing file or folder.
bool SamePlace(const std::string& a, const std::string& b);

}  // namespace sigilo
