// ui_language.cpp - the language table and the guide launcher's start-up
// rules: the interface language from the stores or the locale, the web engine
// version check, and the prompt and tip texts of the command strings.
#include "ui_language.h"

#include <cctype>

#include "crvguide_settings.h"
#include "crvguide_strings.h"
#include "family.h"
#include "key_store.h"

namespace crvguide {

namespace {

// One row per table entry; LangIdFromLanguageName walks the rows in order and returns the id of
// the first name that matches.
struct LanguageRow {
  const char* name;
  int id;  // primary | sublanguage << 10
};

// Searched in order; "portuguese" stands twice, the first row answers.
constexpr LanguageRow kLanguages[] = {
    {"english", 0x409},    {"french", 0x40C},     {"german", 0x407},    {"italian", 0x410},
    {"spanish", 0x40A},    {"japanese", 0x411},   {"korea", 0x412},     {"chinese-s", 0x804},
    {"chinese-t", 0x404},  {"portuguese", 0x416}, {"arabic", 0x401},    {"czech", 0x405},
    {"danish", 0x406},     {"dutch", 0x413},      {"finnish", 0x40B},   {"greek", 0x408},
    {"hebrew", 0x40D},     {"hungarian", 0x40E},  {"norwegian", 0x414}, {"polish", 0x415},
    {"portuguese", 0x416}, {"russian", 0x419},    {"swedish", 0x41D},   {"turkish", 0x41F},
};

// The code of each installed id, in table order. 0x804 is "zh" and 0x404
// "ch" (the first two letters of the abbreviations CHS and CHT).
struct CodeRow {
  // Each id is also what LocaleLanguageId returns for a matching locale language, so an id missing
  // here can never reach the family layer.
  int id;
  const char* code;
};
constexpr CodeRow kCodes[] = {
    {0x409, "en"}, {0x40C, "fr"}, {0x407, "de"}, {0x410, "it"}, {0x40A, "es"}, {0x411, "ja"},
    {0x412, "ko"}, {0x804, "zh"}, {0x404, "ch"}, {0x416, "pt"}, {0x401, "ar"}, {0x405, "cs"},
    {0x406, "da"}, {0x413, "nl"}, {0x40B, "fi"}, {0x408, "el"}, {0x40D, "he"}, {0x40E, "hu"},
    {0x414, "no"}, {0x415, "pl"}, {0x419, "ru"}, {0x41D, "sv"}, {0x41F, "tr"},
};

// Lengths are compared first. Each byte goes through unsigned char before tolower, because passing
// a negative char value to tolower is undefined.
bool equal_no_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Returns a lower-cased copy, so locale parts such as "TW" or "EN" compare against the lower-case
// codes and territories below.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// This is a linear, case-blind search, so "French" and "FRENCH" both give 0x40C. An empty or
// unknown name gives 0, which LanguageCodeOfId turns into "".
int LangIdFromLanguageName(std::string_view name) {
  for (const LanguageRow& row : kLanguages)
    if (equal_no_case(name, row.name)) return row.id;
  return 0;
}

// Ids 0 and any id absent from kCodes give an empty string.
std::string LanguageCodeOfId(int id) {
  for (const CodeRow& row : kCodes)
    if (row.id == id) return row.code;
  return {};
}

// Three string-table entries and the settings section of kUiLocale are joined with backslashes.
std::string GetSettingsKeyPath() {
  return "Software\\" + std::string(LoadString(IDS_KEY_COMPANY)) + "\\" +
         std::string(LoadString(IDS_KEY_PRODUCT)) + "\\" + std::string(LoadString(IDS_KEY_VERSION)) + "\\" +
         std::string(crvguide_settings::kUiLocale.section);
}

// The first variable that is set and non-empty wins, so an empty LC_ALL falls through to
// LC_MESSAGES. A null reader reads nothing and gives 0.
int LocaleLanguageId(const EnvReader& env) {
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = env ? env(name) : nullptr;
    if (v && *v) {
      value = v;
      break;
    }
  }
  if (!value) return 0;
  // language[_territory][.codeset][@modifier]
  const std::string_view locale(value);
  // The language ends at the first '_', '.' or '@'. When none is found, end is npos and the whole
  // string is the language.
  const size_t end = locale.find_first_of("_.@");
  const std::string language = lower(locale.substr(0, end));
  std::string territory;
  if (end != std::string_view::npos && locale[end] == '_') {
    const size_t stop = locale.find_first_of(".@", end + 1);
    // For "zh_TW.UTF-8", end is 2 and stop is 5, so the territory is substr(3, 2), which is "TW"
    // and lowers to "tw". When there is no '.' or '@', the npos length takes the rest of the
    // string.
    territory = lower(locale.substr(end + 1, stop == std::string_view::npos ? stop : stop - end - 1));
  }
  // Plain "zh" and zh with any other territory, for example zh_CN, give simplified Chinese
  // (0x804).
  if (language == "zh") return (territory == "tw" || territory == "hk") ? 0x404 : 0x804;
  if (language == "nb" || language == "nn") return 0x414;
  // "ch" stands for traditional Chinese in the table, not for a language.
  if (language.size() != 2 || language == "ch") return 0;
  // "C" and "POSIX" fail the two-letter check above and give 0. "en_US" gives "en", which maps to
  // 0x409.
  for (const CodeRow& row : kCodes)
    if (language == row.code) return row.id;
  return 0;
}

std::string GetUILanguageCode(const platform::KeyStore& user, const platform::KeyStore& machine,
                              const EnvReader& env) {
  const std::string key = GetSettingsKeyPath();
  const std::string value_name(crvguide_settings::kUiLocale.name);
  const std::string fallback(crvguide_settings::kUiLocale.fallback);
  // Only an empty result moves on to the machine store. A name that is present but not in the
  // table gives id 0 and an empty code, with no fallback to the locale.
  std::string name = CRegistryBase(key, user, 0, 1).GetValueString(value_name, fallback, 1);
  if (name.empty()) {
    CHKLMRegistryBase reader(key, machine, 0, 0);
    name = reader.GetValueString(value_name, fallback, 1);
  }
  const int id = name.empty() ? LocaleLanguageId(env) : LangIdFromLanguageName(name);
  return LanguageCodeOfId(id);
}

// The comparison is strict: 0x00040046 fails, while 0x00040047 (major 4, minor 0x47) passes.
bool WebEngineIsUsable(int version) { return version > 0x00040046; }

// A null loader or an empty string returns false and leaves text unchanged. Without a newline,
// find gives npos and the whole string becomes the prompt.
bool LoadPromptText(const StringLoader& strings, int id, std::string& text) {
  const std::string s = strings ? strings(id) : std::string();
  if (s.empty()) return false;
  text = s.substr(0, s.find('\n'));
  return true;
}

// "Open\n" gives true with an empty tip. A string with no newline, or an absent string, returns
// false and leaves text unchanged.
bool LoadTipText(const StringLoader& strings, int id, std::string& text) {
  const std::string s = strings ? strings(id) : std::string();
  const size_t nl = s.find('\n');
  if (nl == std::string::npos) return false;
  text = s.substr(nl + 1);
  return true;
}

std::string CutTipText(const std::string& text) {
  // Count UTF-8 lead bytes; stop before the 80th character.
  int characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes (10xxxxxx) are skipped, so only lead bytes count and a multi-byte
    // character is never split. For example, 100 ASCII bytes are cut to their first 79.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (characters == kMaxTipCharacters) return text.substr(0, i);
    ++characters;
  }
  return text;
}

}  // namespace crvguide
