// rwm_profile.cpp - label files, the identity and check values, the owner
// key, embedding and extracting a label, and label numbers.
#include "rwm_profile.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cp932.h"
#include "file_safety.h"
#include "sigilo_settings.h"
#include "wizard_files.h"
#include "key_store.h"
#include "rwm.h"
#include "rwm_texts.h"
#include "utilities.h"

namespace sigilo {
namespace {

// ReadLabelFile compares exactly eight bytes against this key, as it does against every label key.
constexpr const char kTypeKey[] = "QZWMTYPE";
// Written on the type line of every label file. ReadLabelFile stops reading at a type line whose
// value differs.
constexpr int kLabelType = 2;
// A sealed file holding this many key lines or more is no label file (one
// as written holds nine).
constexpr int kTooManyKeyLines = 10;

// The value lines of a label file, in the order they are written: key,
// field, the writer's limit and the reader's cut (bytes in CP932).
struct LabelKey {
  const char* key;
  // A member pointer, so one table drives both writing and reading of every field.
  std::string LabelFields::*field;
  // A CP932 value longer than this makes WriteLabelFile fail.
  size_t limit;
  // ReadLabelFile truncates a value to this many bytes before converting it to UTF-8.
  size_t cut;
};
// Eight keys of eight characters each. With the type line, a written file holds nine key lines.
constexpr LabelKey kLabelKeys[] = {
    {"RWMHDATA", &LabelFields::number, 5, 7}, {"RWMHDATE", &LabelFields::date, 10, 10},
    {"RWMHNAME", &LabelFields::name, 50, 50}, {"RWMHADDR", &LabelFields::address, 50, 50},
    {"RWMHTELN", &LabelFields::tel, 50, 50},  {"RWMHURLP", &LabelFields::url, 50, 50},
    {"RWMHMAIL", &LabelFields::mail, 50, 50}, {"RWMHCOMM", &LabelFields::comment, 80, 80},
};

// Any of these bytes would end a line when the file is read back and split the value, so
// WriteLabelFile refuses such values.
bool holds_line_break(const std::string& cp932) {
  for (char c : cp932)
    if (c == '\r' || c == '\n' || c == 0x1A || c == '\0') return true;
  return false;
}

// Blanks, one optional "=" and blanks after a key.
const char* value_start(const char* p) {
  while (*p == ' ') ++p;
  // "KEY = v", "KEY=v" and "KEY v" all yield "v". Anything after the value, including the writer's
  // trailing blank, stays part of it.
  if (*p == '=') ++p;
  while (*p == ' ') ++p;
  return p;
}

// Removes the name; only a regular file's own bits are changed (a link's
// target is never touched).
void remove_label_file(const std::string& path) {
  struct stat st {};
  // A missing name ends the call quietly. Links and other non-regular entries are unlinked without
  // chmod, which would follow a link.
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISREG(st.st_mode)) chmod(path.c_str(), 0600);
  unlink(path.c_str());
}

}  // namespace

// Skips leading blanks and tabs, reads an optional sign, then digits up to the first non-digit; no
// digits gives 0. Past 99,999,999 the value is pinned at 100,000,000 so long never overflows. For
// example, "123456789" gives 100000000 and "-7x" gives -7.
long LabelNumberValue(const std::string& text) {
  size_t p = 0;
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  long value = 0;
  while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
    value = value * 10 + (text[p++] - '0');
    if (value > 99999999) {
      value = 100000000;
      break;
    }
  }
  return negative ? -value : value;
}

CRWMProfile::CRWMProfile(platform::Profile& profile, platform::IdentityStore& identity, WizardPlaces places)
    : profile_(profile), identity_(identity), places_(std::move(places)) {
  m_outFolder = platform::read(profile_, sigilo_settings::kRwmOutFolder);
  // An unset folder falls back to the documents folder. A trailing separator is then added in
  // either case.
  if (m_outFolder.empty()) m_outFolder = places_.documents_folder;
  AddTrailingBackslash(m_outFolder);
  m_labelTitle = platform::read(profile_, sigilo_settings::kRwmLabelTitle);
  m_fileType = platform::read(profile_, sigilo_settings::kRwmFileType);
  // Only file types 0 and 1 are kept; any other stored value becomes 0.
  if (m_fileType != 0 && m_fileType != 1) m_fileType = 0;
}

void CRWMProfile::Save() {
  platform::write(profile_, sigilo_settings::kRwmOutFolder, m_outFolder);
  platform::write(profile_, sigilo_settings::kRwmLabelTitle, m_labelTitle);
  platform::write(profile_, sigilo_settings::kRwmFileType, m_fileType);
}

// ---- Identity, owner key, check values ------------------------------------

int CRWMProfile::ReadUserGuid(std::array<std::uint8_t, 16>& out) const {
  // Returns 1 with the stored identity. Otherwise it returns 0 with `out` zero-filled, whether the
  // identity is missing or unreadable.
  platform::Identity id{};
  if (identity_.read_identity(id) == platform::SecretStatus::ok) {
    out = id;
    return 1;
  }
  out.fill(0);
  return 0;
}

bool CRWMProfile::CreateUserGuid() {
  platform::Identity id{};
  size_t done = 0;
  // getrandom may return fewer bytes than asked or be interrupted. EINTR retries; any other error,
  // or zero bytes, fails before anything is stored.
  while (done < id.size()) {
    ssize_t n = getrandom(id.data() + done, id.size() - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return identity_.create_identity(id);
}

// Only a missing identity is created. It is then read back, so true means a stored identity that
// can be read.
bool CRWMProfile::EnsureUserGuid() {
  platform::Identity id{};
  switch (identity_.read_identity(id)) {
    case platform::SecretStatus::ok:
      return true;
    case platform::SecretStatus::unreadable:
      return false;  // never replaced
    case platform::SecretStatus::missing:
      break;
  }
  return CreateUserGuid() && identity_.read_identity(id) == platform::SecretStatus::ok;
}

bool CRWMProfile::LoadOwnerKey() {
  // The key is zeroed first, so a failure never leaves an earlier key in place. It is derived from
  // the identity on every call.
  std::memset(m_ownerKey, 0, sizeof m_ownerKey);
  platform::Identity id{};
  if (identity_.read_identity(id) != platform::SecretStatus::ok) return false;
  return rwm_owner_key(id.data(), id.size(), m_ownerKey) == RWM_OK;
}

bool CRWMProfile::SetCheckValue(const std::string& title, const platform::CheckValue& value) {
  return identity_.write_check_value(title, value);
}

bool CRWMProfile::DeleteCheckValue(const std::string& title) { return identity_.erase_check_value(title); }

int CRWMProfile::GetCheckValue(const std::string& title, platform::CheckValue& out) const {
  if (identity_.read_check_value(title, out) == platform::SecretStatus::ok) return 1;
  out.fill(0);
  return 0;
}

// ---- Label files -----------------------------------------------------------

bool CRWMProfile::EnsureLabelFolder() const {
  // Tovra/ and Tovra/Sigilo/ first, private like the label folder itself.
  std::string folder = places_.app_data_folder + "Tovra";
  // Both mkdir results are ignored, since an existing folder makes them fail. Only
  // ensure_private_folder's result is returned.
  mkdir(folder.c_str(), 0700);
  folder += "/Sigilo";
  mkdir(folder.c_str(), 0700);
  return platform::ensure_private_folder(LabelFolder());
}

bool CRWMProfile::IsLabelPath(const std::string& path) const {
  const std::string folder = LabelFolder() + "/";
  const std::string ext = ".qzt";
  // The path must be LabelFolder() + "/" + title + ".qzt" with a non-empty title. The size test
  // rejects ".qzt" alone.
  if (path.size() <= folder.size() + ext.size() || path.compare(0, folder.size(), folder) != 0 ||
      path.compare(path.size() - ext.size(), ext.size(), ext) != 0)
    return false;
  // The part between must pass LabelTitleUsable, so a name inside a subfolder (containing "/") is
  // refused.
  return LabelTitleUsable(path.substr(folder.size(), path.size() - folder.size() - ext.size()));
}

int CRWMProfile::WriteLabelFile(const std::string& path, const LabelFields& fields, int* write_result) {
  if (write_result) *write_result = BASE_WRITE_OK;
  // Header lines start with ";", so ReadLabelFile skips them. Every line ends in CR LF.
  std::string text = ";\r\n; --- " + platform::utf8_to_cp932_lossy(path) +
                     " (Tovra Umbrel(R) Robust WaterMark Template) ---\r\n;\r\n";
  text += std::string(kTypeKey) + " = " + std::to_string(kLabelType) + " \r\n";
  for (const LabelKey& k : kLabelKeys) {
    std::optional<std::string> value = platform::utf8_to_cp932(fields.*k.field);
    // A field that fails CP932 conversion, is too long or holds a line break fails the write
    // before anything touches disk. For example, a six-digit number exceeds limit 5.
    if (!value || value->size() > k.limit || holds_line_break(*value)) return 0;
    text += std::string(k.key) + " = " + *value + " \r\n";
  }
  long number = LabelNumberValue(fields.number);
  // The owner key is loaded before writing, because the check value below is computed with it.
  if (!IsLabelPath(path) || !LoadOwnerKey()) return 0;

  int written = base_replace_file(path.c_str(), text.data(), text.size(), 0600);
  // A failed replace, other than BASE_WRITE_LINK, is retried once after making the label folders.
  // A link result is not retried and fails below.
  if (written != BASE_WRITE_OK && written != BASE_WRITE_LINK && EnsureLabelFolder())
    written = base_replace_file(path.c_str(), text.data(), text.size(), 0600);
  if (write_result) *write_result = written;
  if (written != BASE_WRITE_OK) return 0;
  platform::CheckValue check{};
  // The check value is stored under the file title, so VerifyLabelFile and ReadLabelFile find it
  // by the same title.
  std::string title = GetImageFileTitle(path);
  bool sealed =
      rwm_make_file_check(path.c_str(), check.data(), m_ownerKey) == RWM_OK && SetCheckValue(title, check);
  // The mark keeps this number from being handed out again once the label
  // is deleted.
  if (sealed && number >= 0 && number <= 65535 &&
      !identity_.raise_label_mark(static_cast<std::uint32_t>(number))) {
    DeleteCheckValue(title);
    sealed = false;
  }
  // Any failure after writing removes the file, and a failed mark also removes the check value.
  if (!sealed) {
    remove_label_file(path);
    return 0;
  }
  return 1;
}

namespace {

// Reads a label file (regular, capped) and checks it against its check
// value under the owner key.
bool read_sealed(const std::string& path, const platform::CheckValue& check, const std::uint8_t key[8],
                 std::string& bytes) {
  // A link is never a label file, whatever it names.
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The read is capped at kLabelFileCap, and an empty file is refused.
  if (read_regular_file(path, 0, kLabelFileCap, bytes) != BASE_READ_OK || bytes.empty()) return false;
  std::uint8_t mac[8];
  // The MAC covers every byte read and is compared with the first eight bytes of the stored check
  // value.
  rwm_keyed_mac(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), key, mac);
  return std::memcmp(mac, check.data(), sizeof mac) == 0;
}

}  // namespace

// Performs the same check as ReadLabelFile with a local key, so m_ownerKey is untouched and
// nothing is ever removed.
int CRWMProfile::VerifyLabelFile(const std::string& path) const {
  platform::CheckValue check{};
  if (!GetCheckValue(GetImageFileTitle(path), check)) return 0;
  platform::Identity id{};
  std::uint8_t key[8];
  if (identity_.read_identity(id) != platform::SecretStatus::ok ||
      rwm_owner_key(id.data(), id.size(), key) != RWM_OK)
    return 0;
  std::string bytes;
  return read_sealed(path, check, key, bytes) ? 1 : 0;
}

int CRWMProfile::ReadLabelFile(const std::string& path, LabelFields& fields) {
  fields = LabelFields{};
  std::string title = GetImageFileTitle(path);
  platform::CheckValue check{};
  std::string bytes;
  // A file with no check value, or one that fails the MAC, gives 0 and stays on disk. Only a
  // sealed file with bad content is deleted below.
  if (!GetCheckValue(title, check) || !LoadOwnerKey() || !read_sealed(path, check, m_ownerKey, bytes))
    return 0;

  // Lines end at CR, LF and 0x1A; the buffer ends with one more NUL.
  for (char& c : bytes)
    if (c == '\r' || c == '\n' || c == 0x1A) c = '\0';
  bytes.push_back('\0');
  int counted = 0;
  LabelFields read;
  bool readable = true;
  const char* p = bytes.data();
  // end excludes the added NUL, so the loop stops after the last line's terminator.
  const char* end = p + bytes.size() - 1;
  while (p < end) {
    const char* line = p;
    // p steps past each line and its NUL. The empty string between CR and LF is skipped below.
    p += std::strlen(p) + 1;
    while (*line == ' ') ++line;
    if (*line == ';' || *line == '\0') continue;
    // A type line counts as a key line. A wrong type stops reading, and the checks below judge
    // what was read so far.
    if (std::strncmp(line, kTypeKey, 8) == 0) {
      ++counted;
      if (LabelNumberValue(value_start(line + 8)) != kLabelType) break;
      continue;
    }
    for (const LabelKey& k : kLabelKeys) {
      if (std::strncmp(line, k.key, 8) != 0) continue;
      ++counted;
      std::string value(value_start(line + 8));
      // For example, the number cut of 7 keeps "12345 " whole, while the date cut of 10 drops the
      // writer's trailing blank.
      if (value.size() > k.cut) value.resize(k.cut);
      std::optional<std::string> utf8 = platform::cp932_to_utf8(value);
      // An undecodable value leaves that field empty and marks the file unreadable, but reading
      // goes on. A repeated key overwrites the earlier value.
      if (!utf8) readable = false;
      read.*k.field = utf8.value_or(std::string());
      break;
    }
  }
  // Content is valid with a number, a date and fewer than ten key lines. Each repeated key counts
  // again toward that limit.
  if (!read.number.empty() && !read.date.empty() && counted < kTooManyKeyLines) {
    if (!readable) return 0;  // sealed, but not CP932: kept, not read
    fields = std::move(read);
    return 1;
  }
  // A sealed file whose content is malformed loses both the file and its check value.
  remove_label_file(path);
  DeleteCheckValue(title);
  return 0;
}

// ---- Embedding and extracting ----------------------------------------------

void CRWMProfile::PackBits(std::uint8_t* field, unsigned value, int bits) {
  // Bit i goes into byte bits/8-1-i/8, so the field is big-endian: with 16 bits, 0x1234 gives
  // {0x12, 0x34}. Bits are ORed in, so the field must start zeroed.
  for (int i = 0; i < bits; ++i)
    if (value & (1u << i)) field[bits / 8 - 1 - i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
}

unsigned CRWMProfile::UnpackBits(const std::uint8_t* field, int bits) {
  unsigned value = 0;
  // Reads bits/8 bytes, most significant first, which is the inverse of PackBits for whole bytes.
  for (int i = 0; i < bits / 8; ++i) value = value << 8 | field[i];
  return value;
}

int CRWMProfile::EmbedLabel(const std::string& bmp_path) {
  long number = LabelNumberValue(m_label.number);
  // Only numbers 0..65535 are embedded. A key that cannot be loaded is reported as RWM_ERR_NOMEM.
  if (number < 0 || number > 65535) return RWM_ERR_INVALID;
  if (!LoadOwnerKey()) return RWM_ERR_NOMEM;
  std::uint8_t field[2] = {0, 0};
  PackBits(field, static_cast<unsigned>(number), 16);
  return rwm_embed_file({bmp_path.c_str(), bmp_path.c_str(), m_ownerKey, field});
}

int CRWMProfile::ExtractLabel(const std::string& bmp_path, std::string& title, LabelFields& fields) {
  title.clear();
  fields = LabelFields{};
  if (!LoadOwnerKey()) return RWM_ERR_NOMEM;
  std::uint8_t field[2] = {0, 0};
  int code = rwm_detect_file({bmp_path.c_str(), m_ownerKey, field});
  // A mark whose label cannot be decoded carries no label the user could
  // be told about: it reads as no label, not as an unregistered one.
  if (code == RWM_UNDECODABLE) code = RWM_NOT_FOUND;
  if (code != RWM_OK) return code;
  // The decoded number is matched against every label file that reads. ReadLabelFile may delete
  // malformed files along the way.
  long number = UnpackBits(field, 16);

  std::vector<std::string> names;
  ListFilesByExt(names, LabelFolder(), "qzt");
  bool found = false;
  for (const std::string& name : names) {
    LabelFields f;
    if (!ReadLabelFile(LabelFolder() + "/" + name, f)) continue;
    if (LabelNumberValue(f.number) != number) continue;
    title = GetImageFileTitle(name);  // the last one listed wins
    fields = std::move(f);
    found = true;
  }
  return found ? RWM_OK : RWM_LIST_NOT_REGISTERED;
}

std::string CRWMProfile::GetResultText(int code, int mode) {
  char buf[256];
  // Mode 1 selects the embedding texts; any other mode selects the extracting texts. The text is
  // limited to the 256-byte buffer.
  rwm_status_text(code, mode == 1 ? RWM_TEXT_EMBEDDING : RWM_TEXT_EXTRACTING, buf, sizeof buf);
  return buf;
}

// ---- Label numbers ----------------------------------------------------------

bool CRWMProfile::AllocateLabelNumber(int& number) {
  // highest starts at -1, so an empty folder with no mark gives number 0.
  long highest = -1;
  std::vector<std::string> names;
  ListFilesByExt(names, LabelFolder(), "qzt");
  for (const std::string& name : names) {
    LabelFields f;
    if (!ReadLabelFile(LabelFolder() + "/" + name, f)) continue;
    long n = LabelNumberValue(f.number);
    if (n >= 0 && n <= kHighestLabelNumber && n > highest) highest = n;
  }
  std::uint32_t mark = 0;
  switch (identity_.read_label_mark(mark)) {
    case platform::SecretStatus::ok:
      // The mark counts even after its label is deleted. For example, labels 3 and 5 with mark 7
      // give 8.
      if (static_cast<long>(mark) > highest) highest = mark;
      break;
    case platform::SecretStatus::missing:
      break;  // an older store: the highest valid label alone
    // A mark that cannot be read refuses allocation.
    case platform::SecretStatus::unreadable:
      return false;
  }
  // Once the highest number reaches kHighestLabelNumber, no number is left.
  if (highest >= kHighestLabelNumber) return false;
  number = static_cast<int>(highest + 1);
  return true;
}

// ---- Label folder -----------------------------------------------------------

bool HasValidLabel(CRWMProfile& store) {
  std::vector<std::string> names;
  // VerifyLabelFile never deletes anything. A folder that cannot be listed counts as having no
  // label.
  if (!ListFilesByExt(names, store.LabelFolder(), "qzt")) return false;
  for (const std::string& name : names)
    if (store.VerifyLabelFile(store.LabelFolder() + "/" + name)) return true;
  return false;
}

bool LabelTitleUsable(const std::string& title) {
  // Control bytes, DEL and both slashes are refused, so the title stays a single path component.
  if (title.empty() || title.size() > kLabelTitleBytes) return false;
  for (unsigned char c : title)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  return true;
}

bool DeleteLabel(CRWMProfile& store, const std::string& title) {
  if (!LabelTitleUsable(title)) return false;
  const std::string owner = FindLabelTitle(store, title);
  // The check value is deleted only when no verified label answers to the title, or when the
  // verified one has this exact title. A verified variant that differs only in ASCII case keeps
  // its check value.
  if (owner.empty() || owner == title) store.DeleteCheckValue(title);
  std::string path = store.LabelPath(title);
  remove_label_file(path);
  struct stat st {};
  // True when nothing is left at the path afterwards, including when nothing was there.
  return lstat(path.c_str(), &st) != 0;
}

// ---- The title rule -----------------------------------------------------------

namespace {

// Only ASCII letters change, so multi-byte UTF-8 bytes compare unchanged.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_ascii_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

}  // namespace

std::string& LabelFieldText(LabelFields& f, int field) {
  // field indexes 0..kLabelFieldCount-1 in this order. The number and date are not reachable here.
  std::string* texts[kLabelFieldCount] = {&f.name, &f.address, &f.tel, &f.url, &f.mail, &f.comment};
  return *texts[field];
}

const std::string& LabelFieldText(const LabelFields& f, int field) {
  // const_cast only reuses the table; the returned reference is const.
  return LabelFieldText(const_cast<LabelFields&>(f), field);
}

LabelCheck CheckLabelName(const std::string& title) {
  using platform::PromptIcon;
  if (title.empty()) return {kRwmMissingInput, PromptIcon::exclamation};
  // UTF-8 never holds these bytes inside a longer character.
  if (title.find_first_of("|\\/:,;*?\"<>") != std::string::npos)
    return {kRwmBadTitleChar, PromptIcon::exclamation};
  for (unsigned char c : title)
    if (c < 0x20 || c == 0x7F) return {kRwmTitleControlChar, PromptIcon::exclamation};
  return {};
}

// Strips trailing ASCII spaces and the three-byte sequence below, in any mix. Leading blanks are
// kept.
std::string TrimLabelTitle(const std::string& typed) {
  std::string s = typed;
  for (;;) {
    if (!s.empty() && s.back() == ' ') {
      s.pop_back();
    } else if (s.size() >= 3 && s.compare(s.size() - 3, 3, "\xE3\x80\x80") == 0) {
      s.resize(s.size() - 3);
    } else {
      return s;
    }
  }
}

LabelCheck CheckLabelTitle(CRWMProfile& store, const std::string& typed, std::string& title) {
  using platform::PromptIcon;
  title.clear();
  if (LabelCheck name = CheckLabelName(typed); !name.ok()) return name;
  std::string trimmed = TrimLabelTitle(typed);
  // A title made only of blanks counts as missing.
  if (trimmed.empty()) return {kRwmMissingInput, PromptIcon::exclamation};
  std::vector<std::string> names;
  ListFilesByExt(names, store.LabelFolder(), "qzt");
  // Every listed .qzt name counts, whether or not it verifies. A name that differs only in ASCII
  // case is already taken.
  for (const std::string& name : names)
    if (same_ignoring_ascii_case(GetImageFileTitle(name), trimmed)) return {kRwmTitleTaken, PromptIcon::none};
  title = trimmed;
  return {};
}

LabelCheck CheckLabelField(int field, const std::string& text) {
  using platform::PromptIcon;
  // The limits match the writer's: 80 CP932 bytes for the comment and 50 for the other fields.
  if (text.empty()) return {kRwmMissingInput, PromptIcon::exclamation};
  std::size_t bytes = platform::cp932_length(text);
  if (field == kFieldComment) {
    if (bytes > 80) return {kRwmCommentTooLong, PromptIcon::exclamation};
  } else if (bytes > 50) {
    return {kRwmFieldTooLong, PromptIcon::exclamation};
  }
  return {};
}

LabelCheck CheckLabelNumber(const std::string& number) {
  const LabelCheck bad{kRwmBadNumber, platform::PromptIcon::exclamation};
  // At most five digits, with no sign or blanks, and a value of at most kHighestLabelNumber. For
  // example, "00042" passes.
  if (number.empty() || number.size() > 5) return bad;
  long value = 0;
  for (char c : number) {
    if (c < '0' || c > '9') return bad;
    value = value * 10 + (c - '0');
  }
  return value <= kHighestLabelNumber ? LabelCheck{} : bad;
}

LabelCheck CheckLabelDate(const std::string& date) {
  const LabelCheck bad{kRwmBadDate, platform::PromptIcon::exclamation};
  // Only the fixed YYYY/MM/DD shape is accepted.
  if (date.size() != 10 || date[4] != '/' || date[7] != '/') return bad;
  int part[3] = {0, 0, 0};
  const std::size_t start[3] = {0, 5, 8}, length[3] = {4, 2, 2};
  for (int i = 0; i < 3; ++i)
    for (std::size_t j = start[i]; j < start[i] + length[i]; ++j) {
      if (date[j] < '0' || date[j] > '9') return bad;
      part[i] = part[i] * 10 + (date[j] - '0');
    }
  const int year = part[0], month = part[1], day = part[2];
  // February allows 29 here. The leap test below then refuses 1900/02/29 and accepts 2000/02/29.
  static const int days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > days[month - 1]) return bad;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && day == 29 && !leap) return bad;
  return {};
}

LabelCheck RegisterLabel(CRWMProfile& store, const NewLabel& in, std::string& title, int* write_result) {
  using platform::PromptIcon;
  if (write_result) *write_result = BASE_WRITE_OK;
  title.clear();
  std::string trimmed;
  // Checks run in the order title, date, ticked fields, number, and the first failure is returned.
  LabelCheck check = CheckLabelTitle(store, in.typed_title, trimmed);
  if (!check.ok()) return check;
  check = CheckLabelDate(in.date);
  if (!check.ok()) return check;

  LabelFields fields;
  fields.date = in.date;
  for (int f = 0; f < kLabelFieldCount; ++f) {
    // Unticked fields stay empty, whatever text was typed into them.
    if (!in.checked[f]) continue;
    check = CheckLabelField(f, in.texts[f]);
    if (!check.ok()) return check;
    LabelFieldText(fields, f) = in.texts[f];
  }

  // An empty number is allocated. A typed number is checked but not compared with other labels.
  if (in.number.empty()) {
    int number = 0;
    if (!store.AllocateLabelNumber(number)) return {kRwmNumbersExhausted, PromptIcon::stop};
    fields.number = std::to_string(number);
  } else {
    check = CheckLabelNumber(in.number);
    if (!check.ok()) return check;
    fields.number = in.number;
  }

  // The profile's title and label change only after the file is written and sealed.
  if (trimmed.size() > kLabelTitleBytes ||
      !store.WriteLabelFile(store.LabelPath(trimmed), fields, write_result))
    return {kRwmWriteFailed, PromptIcon::stop};
  title = trimmed;
  store.m_labelTitle = title;
  store.m_label = fields;
  return {};
}

// Tries the exact trimmed title first, then the first listed label equal to it ignoring ASCII case
// whose file verifies. Returns an empty string when none verifies.
std::string FindLabelTitle(CRWMProfile& store, const std::string& typed) {
  const std::string title = TrimLabelTitle(typed);
  if (!LabelTitleUsable(title)) return {};
  if (store.VerifyLabelFile(store.LabelPath(title))) return title;
  std::vector<std::string> names;
  ListFilesByExt(names, store.LabelFolder(), "qzt");
  for (const std::string& name : names) {
    const std::string other = GetImageFileTitle(name);
    if (other != title && same_ignoring_ascii_case(other, title) &&
        store.VerifyLabelFile(store.LabelFolder() + "/" + name))
      return other;
  }
  return {};
}

}  // namespace sigilo
