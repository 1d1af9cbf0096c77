// vwm_profile.cpp - stamp settings, stamp templates, the stamping run with
// its removal program, and the removal side's glue around removal programs.
#include "vwm_profile.h"

#include "base_bmp.h"

#include <cstring>

#include "sigilo_settings.h"
#include "wizard_files.h"
#include "image_file.h"
#include "jvs.h"
#include "key_store.h"
#include "utilities.h"

namespace sigilo {
namespace {

constexpr const char* kDefaultStamp = "記号/スマイル１.bmp";  // under qlodata/VWM/
constexpr std::uint64_t kTemplateCap = 64 * 1024;
constexpr std::uint64_t kStampPictureCap = std::uint64_t(16) << 20;

constexpr int kPositionCodes[kPositionCount] = {JVS_POS_TOP_LEFT,    JVS_POS_TOP_RIGHT,    JVS_POS_CENTRE,
                                                JVS_POS_BOTTOM_LEFT, JVS_POS_BOTTOM_RIGHT, JVS_POS_TILE};
constexpr int kColorCodes[kColorCount] = {JVS_COLOUR_LUMA_UP, JVS_COLOUR_LUMA_DOWN, JVS_COLOUR_CR_UP,
                                          JVS_COLOUR_CR_DOWN, JVS_COLOUR_CB_UP};
// Preview colours of the colour indexes, as red, green, blue.
constexpr std::uint8_t kPreviewColors[kColorCount][3] = {
    {0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0x00, 0x00, 0xFF}};

// The profile values of CVWMProfile, in the order Save writes them. An
// integer with a count reads as its default when outside 0..count-1.
struct Setting {
  const platform::IntSetting* integer;  // or
  const platform::StringSetting* string;
  int CVWMProfile::*number;
  std::string CVWMProfile::*text;
  int count;
};
namespace ss = sigilo_settings;
constexpr Setting kSettings[] = {
    {&ss::kVwmNegative, nullptr, &CVWMProfile::m_negative, nullptr, 2},
    {&ss::kVwmColor, nullptr, &CVWMProfile::m_color, nullptr, kColorCount},
    {nullptr, &ss::kVwmStampFile, nullptr, &CVWMProfile::m_stampFile, 0},
    {&ss::kVwmSize, nullptr, &CVWMProfile::m_size, nullptr, kSizeCount},
    {&ss::kVwmDensity, nullptr, &CVWMProfile::m_density, nullptr, kDensityCount},
    {&ss::kVwmPosition, nullptr, &CVWMProfile::m_position, nullptr, kPositionCount},
    {nullptr, &ss::kVwmOutFolder, nullptr, &CVWMProfile::m_outFolder, 0},
    {&ss::kVwmTextBold, nullptr, &CVWMProfile::m_textBold, nullptr, 0},
    {&ss::kVwmTextItalic, nullptr, &CVWMProfile::m_textItalic, nullptr, 0},
    {&ss::kVwmTextUnderline, nullptr, &CVWMProfile::m_textUnderline, nullptr, 0},
    {&ss::kVwmTextStrikeOut, nullptr, &CVWMProfile::m_textStrikeOut, nullptr, 0},
    {&ss::kVwmTextStyle, nullptr, &CVWMProfile::m_textStyle, nullptr, 0},
    {&ss::kVwmTextFont, nullptr, &CVWMProfile::m_textFont, nullptr, 0},
    {&ss::kVwmTextSize, nullptr, &CVWMProfile::m_textSize, nullptr, 0},
    {nullptr, &ss::kVwmStampText, nullptr, &CVWMProfile::m_stampText, 0},
    // The face name beside its index: the font list changes whenever a
    // font is installed, so the index alone may name another face later.
    {nullptr, &ss::kVwmTextFontName, nullptr, &CVWMProfile::m_textFontName, 0},
};

// The keys of a template, in the order WriteTemplate writes them after
// "QZWMTYPE". The first five are indexes with their count.
struct TemplateIndex {
  const char* key;
  int CVWMProfile::*member;
  int count;
};
constexpr TemplateIndex kTemplateIndexes[] = {
    {"VWMCOLOR", &CVWMProfile::m_color, kColorCount},
    {"VWMSIZEM", &CVWMProfile::m_size, kSizeCount},
    {"VWMDEEPM", &CVWMProfile::m_density, kDensityCount},
    {"VWMPOSIT", &CVWMProfile::m_position, kPositionCount},
    {"VWMPBMPS", &CVWMProfile::m_negative, 2},
};
constexpr const char kTypeKey[] = "QZWMTYPE";
constexpr const char kLengthKey[] = "VWMPBMLN";
constexpr const char kPathKey[] = "VWMPBMNM";
constexpr int kTemplateKeyCount = 7;

bool in_range(int value, int count) { return value >= 0 && value < count; }

std::string default_out_folder(const WizardPlaces& places, std::string folder) {
  if (folder.empty()) folder = places.documents_folder;
  AddTrailingBackslash(folder);
  return folder;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Decimal digits at p (atoi's way: none reads as 0); false when the value
// has more digits than any setting can hold.
bool read_number(const char* p, const char* end, long& value) {
  value = 0;
  int digits = 0;
  while (p < end && *p >= '0' && *p <= '9') {
    if (++digits > 9) return false;
    value = value * 10 + (*p++ - '0');
  }
  return true;
}

// Owns a buffer the engine hands out.
struct EngineBuffer {
  jvs_buffer b{};
  ~EngineBuffer() { jvs_free_buffer(&b); }
};

// The stamping result for a rewrite of the picture that came to `rewrite`
// (anything but written): a write that failed is the picture's failed
// write; the reading bounds have codes of their own.
VwmResult RewriteFailure(JpegRewrite rewrite) {
  switch (rewrite) {
    case JpegRewrite::too_many_scans:
      return VwmResult::too_many_scans;
    case JpegRewrite::too_large:
      return VwmResult::too_large;
    case JpegRewrite::no_memory:
      return VwmResult::no_memory;
    case JpegRewrite::unreadable:
      return VwmResult::cannot_open;
    case JpegRewrite::not_convertible:
      return VwmResult::unsupported;
    case JpegRewrite::write_failed:
    case JpegRewrite::written:
      break;
  }
  return VwmResult::write_failed;
}

}  // namespace

int PositionCode(int index) { return in_range(index, kPositionCount) ? kPositionCodes[index] : 0; }
int ColorCode(int index) { return in_range(index, kColorCount) ? kColorCodes[index] : 0; }
int ZoomOf(int index) { return in_range(index, kSizeCount) ? index + 1 : 0; }
int DensityOf(int index) { return in_range(index, kDensityCount) ? index + 1 : 0; }

// ---- CVWMProfile -----------------------------------------------------------

CVWMProfile::CVWMProfile(platform::Profile& profile, WizardPlaces places)
    : profile_(profile), places_(std::move(places)) {
  for (const Setting& s : kSettings) {
    if (s.integer != nullptr) {
      int v = platform::read(profile_, *s.integer);
      this->*s.number = (s.count > 0 && !in_range(v, s.count)) ? s.integer->fallback : v;
    } else {
      this->*s.text = platform::read(profile_, *s.string);
    }
  }
  if (m_stampFile.empty()) m_stampFile = places_.stamp_data_folder() + kDefaultStamp;
  m_outFolder = default_out_folder(places_, m_outFolder);
}

void CVWMProfile::Save() {
  for (const Setting& s : kSettings) {
    if (s.integer != nullptr)
      platform::write(profile_, *s.integer, this->*s.number);
    else
      platform::write(profile_, *s.string, this->*s.text);
  }
}

int CVWMProfile::WriteTemplate(const std::string& path) const {
  std::string t = ";\r\n; --- " + path + " (Tovra Umbrel(R) Visible WaterMark Template) ---\r\n;\r\n";
  t += std::string(kTypeKey) + " = 1 \r\n";
  for (const TemplateIndex& k : kTemplateIndexes)
    t += std::string(k.key) + " = " + std::to_string(this->*k.member) + " \r\n";
  t += std::string(kLengthKey) + " = " + std::to_string(m_stampFile.size()) + " \r\n";
  t += std::string(kPathKey) + " = " + m_stampFile + " \r\n";
  return write_whole(path, t, BASE_MODE_KEEP) ? 0 : 1;
}

int CVWMProfile::ReadTemplate(const std::string& path) {
  std::string text;
  if (read_regular_file(path, 0, kTemplateCap, text) != BASE_READ_OK) return 1;
  int counted = 0;
  long length = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const char* line_end = p;
    while (line_end < end && *line_end != '\r' && *line_end != '\n' && *line_end != 0x1A) ++line_end;
    const char* q = p;
    p = line_end + 1;
    while (q < line_end && is_blank(*q)) ++q;
    if (q >= line_end || *q == ';' || line_end - q < 8) continue;
    const char* key = q;
    q += 8;
    while (q < line_end && is_blank(*q)) ++q;
    if (q < line_end && *q == '=') ++q;
    while (q < line_end && is_blank(*q)) ++q;

    long value = 0;
    bool known = false;
    for (const TemplateIndex& k : kTemplateIndexes) {
      if (std::memcmp(key, k.key, 8) != 0) continue;
      known = true;
      if (read_number(q, line_end, value) && in_range(static_cast<int>(value), k.count) && value < k.count) {
        this->*k.member = static_cast<int>(value);
        ++counted;
      }
    }
    if (known) continue;
    if (std::memcmp(key, kLengthKey, 8) == 0) {
      if (read_number(q, line_end, value)) {
        length = value;
        ++counted;
      }
    } else if (std::memcmp(key, kPathKey, 8) == 0) {
      // Taken only after a length, and only when the path lies in its line.
      if (length > 0 && length <= line_end - q) {
        std::string name(q, static_cast<size_t>(length));
        m_stampFile = name[0] == '/' ? name : places_.stamp_data_folder() + name;
        ++counted;
      }
    }
  }
  return counted == kTemplateKeyCount ? 0 : 1;
}

VwmResult CVWMProfile::StampInto(const std::string& work_jpeg, const std::string& out_jpeg,
                                 std::string& written_program, const std::string& source_name,
                                 const std::string& removal_program) {
  written_program.clear();
  auto fail = [&](VwmResult r) {
    DeleteFileForce(work_jpeg);
    return r;
  };
  // The name is the picture's own, not the picture: say so before anything
  // is read or written.
  if (!jvs_name_ok(source_name.data(), source_name.size())) return fail(VwmResult::bad_name);

  jvs_stamp_args args{};
  args.in_jpeg = source_name.c_str();
  args.out_jpeg = work_jpeg.c_str();
  args.dat_path = nullptr;  // the key record stays in memory: it is this run's alone
  args.stamp_bmp = m_stampFile.c_str();
  args.invert = m_negative == 0 ? 1 : 0;
  args.density = DensityOf(m_density);
  args.position = PositionCode(m_position);
  args.colour = ColorCode(m_color);
  args.zoom = ZoomOf(m_size);
  args.keys = nullptr;
  EngineBuffer record;
  int code = jvs_stamp_file_mem(args, &record.b);
  bool reencoded = false;
  if (code == JVS_UNSUPPORTED) {
    // A progressive or arithmetic-coded file rewritten as one baseline
    // scan of the same coefficients: removal gives back its very pixels.
    JpegRewrite rewrite = TranscodeJpegBaseline(work_jpeg);
    if (rewrite == JpegRewrite::written) code = jvs_stamp_file_mem(args, &record.b);
    if (rewrite == JpegRewrite::not_convertible ||
        (rewrite == JpegRewrite::written && code == JVS_UNSUPPORTED)) {
      // Only what libjpeg cannot read as coefficients (or what the engine
      // still refuses rewritten) gets one lossy re-encoding through the
      // codec layer; the row then says removal gives back that picture.
      rewrite = ReencodeJpeg(work_jpeg);
      if (rewrite == JpegRewrite::not_convertible) return fail(VwmResult::unsupported);
      if (rewrite == JpegRewrite::written) {
        code = jvs_stamp_file_mem(args, &record.b);
        if (code == JVS_UNSUPPORTED) return fail(VwmResult::unsupported);
        reencoded = true;
      }
    }
    if (rewrite != JpegRewrite::written) return fail(RewriteFailure(rewrite));
  }
  const VwmResult stamped = FromEngine(code);
  if (!IsStampDone(stamped)) return fail(stamped);

  std::string stub;
  if (record.b.len == 0 ||
      read_regular_file(places_.removal_stub(), 0, kRemovalRecordOffset, stub) != BASE_READ_OK ||
      stub.size() >= kRemovalRecordOffset)
    return fail(VwmResult::no_removal_program_written);
  std::string program;
  program.reserve(kRemovalRecordOffset + record.b.len);
  program = stub;
  program.resize(kRemovalRecordOffset, '\0');
  program.append(reinterpret_cast<const char*>(record.b.bytes), record.b.len);

  std::string exe = removal_program.empty() ? GetCompanionExePath(out_jpeg) : removal_program;
  // A new program takes 0777 less the creation mask, a replaced one keeps
  // its bits; the picture likewise with 0666 (base_replace_pair).
  std::string exe_temp = write_temp_for(exe, program, BASE_MODE_KEEP);
  if (exe_temp.empty()) return fail(VwmResult::no_removal_program_written);
  int failed = 0;
  int moved = move_pair_into_place(work_jpeg, out_jpeg, exe_temp, exe, BASE_MODE_KEEP_PROGRAM, &failed);
  if (moved != BASE_WRITE_OK) {
    // Both temporary files are gone; neither name changed.
    // Each says which of the two it is about, or that the folder could not
    // be locked.
    if (moved == BASE_WRITE_LOCK) return VwmResult::folder_lock;
    if (moved == BASE_WRITE_LINK) return failed == 2 ? VwmResult::bad_program_name : VwmResult::bad_name;
    return failed == 2 ? VwmResult::no_removal_program_written : VwmResult::write_failed;
  }
  written_program = exe;
  // A lowered density is not reported; a cut stamp and a re-encoding are.
  if (!reencoded) return stamped;
  return stamped == VwmResult::stamped_cut ? VwmResult::stamped_reencoded_cut : VwmResult::stamped_reencoded;
}

bool CVWMProfile::ReadStampSize(int& width, int& height) const {
  dImageInfo info;
  if (ReadImageInfo(info, m_stampFile) != 0 || info.bit_depth != 1) return false;
  width = info.width;
  height = info.height;
  return width > 0 && height > 0;
}

int CVWMProfile::StampFits(int width, int height) const {
  int sw = 0, sh = 0;
  if (!ReadStampSize(sw, sh)) return 0;
  return jvs_stamp_fits(width, height, sw, sh, PositionCode(m_position), ColorCode(m_color), ZoomOf(m_size))
             ? 1
             : 0;
}

void CVWMProfile::CountColorFits(int width, int height, int counts[kColorCount]) const {
  int sw = 0, sh = 0;
  if (!ReadStampSize(sw, sh)) return;
  for (int i = 0; i < kColorCount; ++i)
    if (jvs_stamp_fits(width, height, sw, sh, JVS_POS_TOP_LEFT, kColorCodes[i], 1)) ++counts[i];
}

void CVWMProfile::CountSizeFits(int width, int height, int counts[kSizeCount]) const {
  for (int i = 0; i < kSizeCount; ++i) counts[i] = 0;
  int sw = 0, sh = 0;
  if (!ReadStampSize(sw, sh)) return;
  for (int i = 0; i < kSizeCount; ++i)
    if (jvs_stamp_fits(width, height, sw, sh, JVS_POS_TOP_LEFT, ColorCode(m_color), ZoomOf(i))) ++counts[i];
}

std::string CVWMProfile::GetResultText(VwmResult r) { return VwmResultText(r, JVS_LIST_STAMPING); }

int CVWMProfile::MakeStampPreview(const std::string& destination) const {
  std::string bmp;
  if (read_regular_file(m_stampFile, 0, kStampPictureCap, bmp) != BASE_READ_OK) return 0;
  // Only a picture the stamp reader takes (the suite's BMP header rule, one
  // bit) with both palette entries in the file is patched.
  base_bmp_info info;
  if (base_bmp_parse(reinterpret_cast<const std::uint8_t*>(bmp.data()), bmp.size(), &info) != BASE_BMP_OK ||
      info.bits != 1 || info.palette_entries != 2)
    return 0;
  const size_t palette = info.palette_offset;
  bool known = in_range(m_color, kColorCount);
  const std::uint8_t* rgb = known ? kPreviewColors[m_color] : kPreviewColors[0];
  size_t ink = palette + (m_negative == 0 ? 0 : 4);
  size_t grey = palette + (m_negative == 0 ? 4 : 0);
  const std::uint8_t ink_bgr0[4] = {rgb[2], rgb[1], rgb[0], 0};
  const std::uint8_t grey_bgr0[4] = {0x7F, 0x7F, 0x7F, 0};
  std::memcpy(&bmp[ink], ink_bgr0, 4);
  std::memcpy(&bmp[grey], grey_bgr0, 4);
  if (!write_whole(destination, bmp, BASE_MODE_KEEP)) return 0;
  return known ? 1 : 0;
}

// ---- CVWMDProfile ----------------------------------------------------------

CVWMDProfile::CVWMDProfile(platform::Profile& profile, WizardPlaces places)
    : profile_(profile), places_(std::move(places)) {
  m_outFolder = default_out_folder(places_, platform::read(profile_, sigilo_settings::kVwmOutFolder));
}

void CVWMDProfile::Save() { platform::write(profile_, sigilo_settings::kVwmOutFolder, m_outFolder); }

int CVWMDProfile::ReadKeyRecord(const std::string& image, std::string& record) const {
  record.clear();
  if (read_regular_file(GetCompanionExePath(image), kRemovalRecordOffset, kRemovalProgramCap, record) !=
          BASE_READ_OK ||
      record.empty()) {
    record.clear();
    return 0;
  }
  return 1;
}

namespace {
const std::uint8_t* bytes_of(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }
}  // namespace

VwmResult CVWMDProfile::RemoveStamp(const std::string& stamped_jpeg, const std::string& out_jpeg) const {
  std::string record;
  if (!ReadKeyRecord(stamped_jpeg, record)) return VwmResult::no_removal_program;
  // The engine's 201 would not tell a refused kept name from an unreadable
  // picture: the record is checked first.
  jvs_dat dat{};
  int parsed = jvs_parse_dat(bytes_of(record), record.size(), &dat, nullptr);
  if (parsed == JVS_CANNOT_OPEN) return VwmResult::bad_name;
  if (parsed == 0) jvs_free_dat(&dat);
  return FromEngine(
      jvs_remove_file_mem(stamped_jpeg.c_str(), out_jpeg.c_str(), bytes_of(record), record.size(), nullptr));
}

int CVWMDProfile::IsStamped(const std::string& image) const {
  std::string record;
  if (!ReadKeyRecord(image, record)) return JVS_NO_REMOVAL_PROGRAM;
  return jvs_dat_matches_mem(image.c_str(), bytes_of(record), record.size(), nullptr) == 0 ? 1 : 0;
}

int CVWMDProfile::GetStampInfo(const std::string& image, std::string& name) const {
  return ReadKeptName(image, name) == VwmResult::done ? 1 : 0;
}

VwmResult CVWMDProfile::ReadKeptName(const std::string& image, std::string& name) const {
  name.clear();
  std::string record;
  if (image.empty() || !ReadKeyRecord(image, record)) return VwmResult::no_removal_program;
  jvs_dat dat{};
  int code = jvs_parse_dat(bytes_of(record), record.size(), &dat, nullptr);
  // The record reader's 201 is about the kept name: no picture is read.
  if (code == JVS_CANNOT_OPEN) return VwmResult::bad_name;
  if (code != 0) return FromEngine(code);
  name = dat.name;
  jvs_free_dat(&dat);
  return VwmResult::done;
}

std::string CVWMDProfile::GetResultText(VwmResult r) { return VwmResultText(r, JVS_LIST_REMOVAL); }

}  // namespace sigilo
