// rwm_profile.h - the label store behind the invisible-watermark wizards.
//
// A label is registered once: a title (its label file's name), a number
// that travels inside images, the registration date and six optional
// texts. Label files "<title>.qzt" lie in <app data>/Tovra/Sigilo/RWM
// (folder 0700, files 0600); they are defined in code page 932, so values
// are converted at the edge (strictly) and the limits count CP932 bytes.
// Each file is sealed by an 8-byte check value under the owner key, kept
// in the identity store by title. The owner key comes from the per-user
// identity, which is made once and never replaced; without a readable
// identity there is no owner key and nothing is embedded, extracted or
// sealed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "identity_store.h"
#include "prompter.h"
#include "wizard_places.h"

namespace platform {
class Profile;
}

namespace sigilo {

// Label file caps and field limits (bytes in CP932).
inline constexpr std::uint64_t kLabelFileCap = 64 * 1024;
inline constexpr int kHighestLabelNumber = 65534;

// The fields of one label, as UTF-8 texts; number and date as read from the
// label file (the blank the writer put behind them included).
struct LabelFields {
  std::string number, date, name, address, tel, url, mail, comment;
};

class CRWMProfile {
 public:
  CRWMProfile(platform::Profile& profile, platform::IdentityStore& identity, WizardPlaces places);
  virtual ~CRWMProfile() = default;

  // Writes "RWM OutFolder", "RWM LabelTitle" and "RWM filetype".
  void Save();

  // Writes a label file (and the label folder when missing) and stores its
  // check value. 1 only when both are stored; otherwise 0 and no file is
  // left: also for a value CP932 cannot hold, over its limit (number 5,
  // date 10, comment 80, the others 50 bytes) or holding CR, LF, 0x1A or
  // NUL, for a path that is no LabelPath of a title LabelTitleUsable
  // takes, and without an identity. Raises the label-number mark. The file is
  // written by the base rule: a symbolic link at `path` is never written
  // through. `write_result` (may be null) receives the write's
  // base_write_result (BASE_WRITE_LINK for a link at the name), or
  // BASE_WRITE_OK when the write was not reached or succeeded.
  int WriteLabelFile(const std::string& path, const LabelFields& fields, int* write_result = nullptr);
  // 1 when the file (regular, at most 64 KiB) has a check value that it
  // matches under the owner key.
  int VerifyLabelFile(const std::string& path) const;
  // 1 and the fields of a valid label file; 0 otherwise. A sealed file that
  // does not hold a number and a date, or holds 10 or more key lines, is
  // deleted with its check value.
  int ReadLabelFile(const std::string& path, LabelFields& fields);

  // Embeds m_number into the BMP in place: the engine's code;
  // RWM_ERR_INVALID for a number outside 0..65535 and RWM_ERR_NOMEM without
  // an owner key, both before the engine is called.
  int EmbedLabel(const std::string& bmp_path);
  // Reads the label of the BMP and finds its label file: 0 and the title
  // and fields; RWM_NOT_FOUND no label (also a mark that cannot be
  // decoded), RWM_LIST_NOT_REGISTERED (rwm_texts.h) a label no valid label file has,
  // RWM_ERR_NOMEM without an owner key, or the engine's code. Outputs are emptied on any non-zero result.
  int ExtractLabel(const std::string& bmp_path, std::string& title, LabelFields& fields);

  static void PackBits(std::uint8_t* field, unsigned value, int bits);
  static unsigned UnpackBits(const std::uint8_t* field, int bits);
  // mode 1: embedding list, 0: extraction list.
  static std::string GetResultText(int code, int mode);

  // The identity: 1 and its bytes, or 0 and zeros (missing or unreadable).
  int ReadUserGuid(std::array<std::uint8_t, 16>& out) const;
  // Makes a new identity from 16 random bytes when none is stored; false
  // when one is stored, the store is unreadable or the write fails.
  bool CreateUserGuid();
  // Makes the identity when it is missing (never over an unreadable one);
  // true when a readable identity exists afterwards.
  bool EnsureUserGuid();
  // The owner key into m_ownerKey; false without a readable identity.
  bool LoadOwnerKey();

  bool SetCheckValue(const std::string& title, const platform::CheckValue& value);
  bool DeleteCheckValue(const std::string& title);
  int GetCheckValue(const std::string& title, platform::CheckValue& out) const;

  // The number a new label takes: above the highest number of a valid label
  // and above every number ever registered here (the mark kept beside the
  // identity), 0 for the first. False once 65534 is reached.
  bool AllocateLabelNumber(int& number);

  std::string LabelFolder() const { return places_.label_folder(); }
  std::string LabelPath(const std::string& title) const { return LabelFolder() + "/" + title + ".qzt"; }

  std::string m_outFolder;   // "RWM OutFolder", ends in "/"
  std::string m_labelTitle;  // "RWM LabelTitle"
  LabelFields m_label;       // the label in use
  int m_fileType = 0;        // "RWM filetype": 0 JPEG, 1 BMP
  std::uint8_t m_ownerKey[8] = {};

 private:
  bool EnsureLabelFolder() const;
  // `path` is LabelPath(title) of a usable title.
  bool IsLabelPath(const std::string& path) const;

  platform::Profile& profile_;
  platform::IdentityStore& identity_;
  WizardPlaces places_;
};

// A label's title is its file's name "<title>.qzt" in the label folder and
// the title the extraction program prints: at most kLabelTitleBytes bytes,
// no "/" or "\\" (it would name another folder) and no control character
// (below 0x20, or 0x7F: a line break would split the label list's lines).
inline constexpr std::size_t kLabelTitleBytes = 255 - 4;
bool LabelTitleUsable(const std::string& title);

// ---- The title rule ----------------------------------------------------------
//
// One rule for every way a label is registered, looked up or deleted (the
// new-label page, the manager, wiz-tool): a title is trimmed of trailing
// blanks, names match without regard to ASCII case (check values are kept
// so), and only a regular label file that passes its check counts as a
// label: a stray file or a link at a case variant never does.

// Messages of the label wizards.
inline constexpr const char* kRwmMissingInput = "入力されていない項目があります。";
inline constexpr const char* kRwmBadTitleChar = "\\ / : ; * ? \" < > | 以外の文字を入力して下さい。";
inline constexpr const char* kRwmTitleControlChar = "改行やタブなどの制御文字以外の文字を入力して下さい。";
inline constexpr const char* kRwmTitleTaken =
    "指定した透かしラベル名はすでに登録されています。\n他のラベル名を指定して下さい。";
inline constexpr const char* kRwmFieldTooLong =
    "名前、電話番号、住所、URL、ﾒｰﾙは50文字以下を指定してください。";
inline constexpr const char* kRwmCommentTooLong = "説明は80文字以下を指定してください。";
inline constexpr const char* kRwmNumbersExhausted =
    "透かしラベル登録数が登録可能最大値を超えたため、透かしラベルの登録はできません。";
inline constexpr const char* kRwmWriteFailed = "プロファイルの書き込みに失敗しました";
inline constexpr const char* kRwmReadFailed = "プロファイルの読み込みに失敗しました";
inline constexpr const char* kRwmNoLabels = "現在登録されているラベルはありません。";
// A title no label is registered under (wiz-tool's embed and delete).
inline constexpr const char* kRwmNoSuchLabel = "指定したラベルは登録されていません。";
// A label number or date given from outside the new-label page (which
// takes the next number and today's date itself).
inline constexpr const char* kRwmBadNumber = "透かしラベル番号は0から65534までの数字を指定して下さい。";
inline constexpr const char* kRwmBadDate = "作成日付はYYYY/MM/DDの形式で指定して下さい。";

// The six owner texts, in the order of the page and of the label file.
enum LabelField {
  kFieldName,
  kFieldAddress,
  kFieldTel,
  kFieldUrl,
  kFieldMail,
  kFieldComment,
  kLabelFieldCount
};

// The field's text in `fields`.
std::string& LabelFieldText(LabelFields& fields, int field);
const std::string& LabelFieldText(const LabelFields& fields, int field);

// A check's outcome: an empty text passes; the text is the window's message.
struct LabelCheck {
  std::string text;
  platform::PromptIcon icon = platform::PromptIcon::none;
  bool ok() const { return text.empty(); }
};

// The characters of a title: empty, one of the eleven characters, or a
// control character (a line break, a tab, ...).
LabelCheck CheckLabelName(const std::string& title);

// The title without its trailing half-width blanks and ideographic spaces
// (U+3000).
std::string TrimLabelTitle(const std::string& typed);

// Checks a title as typed: CheckLabelName, then only blanks (trailing
// blanks are trimmed into `title`), then already taken (a file of the
// label folder named so without regard to ASCII case, a stray one or a
// link included, since its check value would be shared).
LabelCheck CheckLabelTitle(CRWMProfile& store, const std::string& typed, std::string& title);

// Checks one checked field's text: empty, or over 50 CP932 bytes (80 for
// the comment).
LabelCheck CheckLabelField(int field, const std::string& text);

// A label number given as text: decimal digits only, 0 to 65534.
LabelCheck CheckLabelNumber(const std::string& number);
// A registration date: "YYYY/MM/DD", a day of the calendar.
LabelCheck CheckLabelDate(const std::string& date);

// A label to register, as the new-label page hands it in on Next.
struct NewLabel {
  std::string typed_title;
  std::array<bool, kLabelFieldCount> checked{};
  std::array<std::string, kLabelFieldCount> texts;
  std::string date;    // "%04d/%02d/%02d"
  std::string number;  // empty: the next free number
};

// Registers a label by the rule, checks in the page's order: the title
// (CheckLabelTitle), the date, each checked text (unchecked ones are
// registered empty), the number (CheckLabelNumber when given, else the next
// free one: kRwmNumbersExhausted past 65534), the title's length (the write
// message), then the label file (the write message when it fails). On
// success `title` is the trimmed title and `store.m_labelTitle` and
// `store.m_label` hold the label. `write_result` as for WriteLabelFile.
LabelCheck RegisterLabel(CRWMProfile& store, const NewLabel& label, std::string& title,
                         int* write_result = nullptr);

// The registered label a title names: the title (trimmed) looked up without
// regard to ASCII case among the label folder's regular files that pass
// their check, the exact spelling first. Empty when no label has it.
std::string FindLabelTitle(CRWMProfile& store, const std::string& typed);

// True when the label folder holds a valid label file (the first valid one
// in listing order ends the scan).
bool HasValidLabel(CRWMProfile& store);

// Deletes a label: its check value first, then its file (made writable
// first). The check value is kept when another spelling of the title is
// the registered label (FindLabelTitle): it is that label's. True when the
// file is gone afterwards; false, with nothing touched, for a title
// LabelTitleUsable refuses.
bool DeleteLabel(CRWMProfile& store, const std::string& title);

// A number text read as an integer the C library's way (leading blanks, a
// sign, the leading digits; none reads as 0). Values beyond 99,999,999 in
// size read as 100,000,000 with their sign.
long LabelNumberValue(const std::string& text);

}  // namespace sigilo
