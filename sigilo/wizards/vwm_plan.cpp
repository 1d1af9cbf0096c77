// vwm_plan.cpp - the stamp and removal wizards' decisions before a run: page
// notices, stamp size, page texts and the output lists' rows.
#include "vwm_plan.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "jvs.h"
#include "jvs_texts.h"

namespace sigilo {

namespace fs = std::filesystem;

namespace {

constexpr char kCutImages[] = "透かしスタンプの欠けた画像が作成されます。";

std::string Format(const char* fmt, int a, int b) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

std::string Parent(const std::string& path) { return fs::path(path).parent_path().string(); }

std::string WriteFailedText() { return CVWMProfile::GetResultText(VwmResult::write_failed); }

// True when `path` names the same file as one of the sources (or, for a
// path not yet there, is spelled as one).
bool IsAnySource(const std::string& path, const std::vector<std::string>& sources) {
  for (const std::string& s : sources)
    if (s == path || SamePlace(s, path)) return true;
  return false;
}

bool SameOutput(const std::string& path, const std::vector<std::string>& earlier) {
  for (const std::string& e : earlier)
    if (e == path || SamePlace(e, path)) return true;
  return false;
}

}  // namespace

// fs::equivalent reports an error when either path is missing; that case counts as different, so
// callers also compare the strings.
bool SamePlace(const std::string& a, const std::string& b) {
  std::error_code ec;
  bool same = fs::equivalent(a, b, ec);
  return !ec && same;
}

// counts[i] is how many of the images fit colour index i. If any image cannot take index 0, every
// choice cuts and 0 is preselected; the profile's colour is kept only when index 2 fits every
// image.
PageDecision DecideColorPage(const int counts[kColorCount], int images, int profile_color) {
  if (counts[0] < images) return {kCutImages, 0};
  if (counts[2] >= images) return {"全てのスタンプの色を選択できます。", profile_color};
  return {"赤、緑、青のスタンプの色を選択すると、透かしスタンプの欠けた画像が作成されます。", 0};
}

// Example: images 2, counts {2, 2, 1}, profile_size 2: index 1 fits both but 2 does not, so the 3x
// notice shows and the preselection falls back to 0. A profile_size of 1 would be kept.
PageDecision DecideSizePage(const int counts[kSizeCount], int images, int profile_size) {
  if (counts[0] < images) return {kCutImages, 0};
  if (counts[1] >= images && counts[2] >= images)
    return {"全てのスタンプのサイズを選択できます。", profile_size};
  if (counts[1] >= images)
    return {"３倍のスタンプのサイズを選択すると、透かしスタンプの欠けた画像が作成されます。",
            profile_size == 2 ? 0 : profile_size};
  return {"２倍、３倍のスタンプのサイズを選択すると、透かしスタンプの欠けた画像が作成されます。", 0};
}

// ColorCode or ZoomOf gives 0 for an index out of range. The product is taken in long long so it
// cannot overflow before the check. A 10 x 8 picture with block b and zoom 2 gives 20b x 16b.
bool StampPixelSize(int picture_w, int picture_h, int color_index, int size_index, int& width, int& height) {
  int code = ColorCode(color_index), zoom = ZoomOf(size_index);
  if (code == 0 || zoom == 0 || picture_w <= 0 || picture_h <= 0) return false;
  long long block = jvs_stamp_block(code);
  long long w = picture_w * block * zoom, h = picture_h * block * zoom;
  if (w > 0x7fffffff || h > 0x7fffffff) return false;
  width = int(w);
  height = int(h);
  return true;
}

std::string SeltempPositionText(int index) {
  static const char* const t[] = {"位置：左上づめ", "位置：右上づめ", "位置：中央",
                                  "位置：左下づめ", "位置：右下づめ", "位置：繰り返し"};
  return index >= 0 && index < 6 ? t[index] : "";
}

std::string SeltempDensityText(int index) {
  static const char* const t[] = {"濃さ：薄い", "濃さ：やや薄い", "濃さ：普通", "濃さ：やや濃い",
                                  "濃さ：濃い"};
  return index >= 0 && index < 5 ? t[index] : "";
}

std::string SeltempColorText(int negative, int color_index) {
  static const char* const names[] = {"白", "黒", "赤", "緑", "青"};
  if (color_index < 0 || color_index >= 5) return "";
  return std::string(negative ? "色：ネガ　" : "色：ポジ　") + names[color_index];
}

std::string StampSizeText(int width, int height) {
  return Format("スタンプのサイズ：\n幅 %dピクセル X 高さ %dピクセル", width, height);
}

std::string OutputSummaryText(int width, int height, int position_index, int density_index) {
  static const char* const pos[] = {
      "位置：画像の左上を基準としてスタンプを押す\n", "位置：画像の右上を基準としてスタンプを押す\n",
      "位置：画像の中央を基準としてスタンプを押す\n", "位置：画像の左下を基準としてスタンプを押す\n",
      "位置：画像の右下を基準としてスタンプを押す\n", "位置：画像に繰り返しスタンプを押す\n"};
  static const char* const deep[] = {"色の濃さ：薄い\n", "色の濃さ：やや薄い\n", "色の濃さ：普通\n",
                                     "色の濃さ：やや濃い\n", "色の濃さ：濃い\n"};
  std::string s = StampSizeText(width, height) + "\n";
  if (position_index >= 0 && position_index < 6) s += pos[position_index];
  if (density_index >= 0 && density_index < 5) s += deep[density_index];
  return s;
}

std::string StampOutputName(const StampSource& src, const std::string& folder) {
  // A bare file name has an empty parent, and an empty folder is also compared as ".".
  std::string dir = Parent(src.path);
  bool same = SamePlace(dir.empty() ? "." : dir, folder.empty() ? "." : folder);
  if (!same) return src.title;
  const std::string& t = src.title;
  // "photo~3" becomes "photo~4" and "~5" becomes "~6". More than nine digits, or no '~' before
  // them, falls through to "~1". Nine digits keep std::stol and the +1 in range.
  if (src.stamped) {
    size_t end = t.size(), p = end;
    while (p > 0 && t[p - 1] >= '0' && t[p - 1] <= '9') --p;
    if (p < end && p > 0 && t[p - 1] == '~' && end - p <= 9) {
      long n = std::stol(t.substr(p));
      return t.substr(0, p) + std::to_string(n + 1);
    }
  }
  return t + "~1";
}

std::vector<StampRow> PlanStampRows(const std::vector<StampSource>& sources, const std::string& folder,
                                    int stamp_w, int stamp_h) {
  std::vector<std::string> source_paths, outputs;
  for (const StampSource& s : sources) source_paths.push_back(s.path);
  std::vector<StampRow> rows;
  int n = 0;
  for (const StampSource& s : sources) {
    StampRow r;
    ++n;
    std::string name = StampOutputName(s, folder);
    // Rotations 1 and 3 are quarter turns, so the shown sides swap before they are checked against
    // the stamp's size.
    bool turned = s.rotation == 1 || s.rotation == 3;
    r.shown_w = turned ? s.height : s.width;
    r.shown_h = turned ? s.width : s.height;
    r.title_col = RowLabel(n, s.title);
    r.size_col = Format("%dＸ%d", r.shown_w, r.shown_h);
    r.jpeg_col = name + ".jpg";
    r.exe_col = name + ".exe";
    // `folder` must end in "/" for this concatenation to form a path.
    r.out_jpeg = folder + r.jpeg_col;
    r.out_exe = folder + r.exe_col;
    // Later statuses replace earlier ones: cut, then overwrite, then refusal.
    if (r.shown_w < stamp_w || r.shown_h < stamp_h) r.status = kTextCut;
    std::error_code ec;
    if (fs::exists(r.out_jpeg, ec)) r.status = kTextOverwrite;
    // Only accepted outputs are remembered. A row whose JPEG or program would land on any selected
    // source, including its own, is refused.
    if (SameOutput(r.out_jpeg, outputs) || IsAnySource(r.out_jpeg, source_paths) ||
        IsAnySource(r.out_exe, source_paths)) {
      r.refused = true;
      r.status = WriteFailedText();
      r.jpeg_col = r.exe_col = kTextStopped;
    } else {
      outputs.push_back(r.out_jpeg);
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

std::vector<RemovalRow> PlanRemovalRows(const std::vector<RemovalSource>& sources,
                                        const std::string& folder) {
  std::vector<std::string> source_paths, outputs;
  for (const RemovalSource& s : sources) source_paths.push_back(s.path);
  std::vector<RemovalRow> rows;
  int n = 0;
  for (const RemovalSource& s : sources) {
    RemovalRow r;
    ++n;
    r.title_col = RowLabel(n, s.title);
    // The name is refused when the source flags it or when the engine's name check rejects the
    // kept name.
    bool bad_name = s.bad_name || (s.has_name && !jvs_name_ok(s.kept_name.data(), s.kept_name.size()));
    if (!s.has_name || bad_name) {
      r.cannot = true;
      r.name_col = kTextCannotMake;
      // A refused kept name is a name problem, not an unstamped picture.
      if (bad_name) r.cannot_code = VwmResult::bad_name;
      // A source with no kept name reads as a mismatch and keeps the default cannot_code.
      r.status = CVWMDProfile::GetResultText(bad_name ? VwmResult::bad_name : VwmResult::mismatch);
      rows.push_back(std::move(r));
      continue;
    }
    r.name_col = s.kept_name;
    r.out_path = folder + s.kept_name;
    std::error_code ec;
    // Writing back over its own source is neither refused nor noted as an overwrite. Only another
    // selected source at the output path refuses the row.
    bool own = r.out_path == s.path || SamePlace(r.out_path, s.path);
    bool other_source = false;
    for (const std::string& p : source_paths)
      if (p != s.path && (p == r.out_path || SamePlace(p, r.out_path))) other_source = true;
    if (SameOutput(r.out_path, outputs) || other_source) {
      r.refused = true;
      r.status = WriteFailedText();
      r.name_col = kTextStopped;
    } else {
      if (!own && fs::exists(r.out_path, ec)) r.status = kTextOverwrite;
      outputs.push_back(r.out_path);
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

// Rows are numbered from 1, so row 3 of "a" reads "(3) a".
std::string RowLabel(int row, const std::string& title) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "(%d) ", row);
  return buf + title;
}

}  // namespace sigilo
