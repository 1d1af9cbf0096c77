// ui_language.h - the guide launcher's user-interface language and the
// other window-free rules of its start-up and window.
//
// The language is the "UI-locale" name of the settings key (user store
// first, then the machine store), else the language of the process's
// locale settings (LC_ALL, LC_MESSAGES, LANG, the first one set). Either
// becomes a language id of the table below; only the table's ids count as
// installed, and the code handed to the family layer is that id's
// two-letter code, "" otherwise.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {
class KeyStore;
}

namespace crvguide {

// The language id of a name of the table ("english", "japanese", ...,
// compared without regard to case); 0 when the table has none.
int LangIdFromLanguageName(std::string_view name);

// The two-letter lower-case code of an id of the table ("ja" for 0x411,
// "zh" for 0x804, "ch" for 0x404); "" for any other id.
std::string LanguageCodeOfId(int id);

// "Software\Tovra\Corvel\7.0\Settings", from the string table.
std::string GetSettingsKeyPath();

// The language id of the locale settings: `env` reads a variable (null
// when unset). zh_TW and zh_HK give 0x404, other zh 0x804, nb and nn
// 0x414, another language the table's id of its code; C, POSIX and
// languages outside the table give 0.
using EnvReader = std::function<const char*(const char*)>;
int LocaleLanguageId(const EnvReader& env);

// The code of the user-interface language ("" when there is none).
std::string GetUILanguageCode(const platform::KeyStore& user, const platform::KeyStore& machine,
                              const EnvReader& env);

// The web engine is new enough: its version (major << 16 | minor) above
// 0x00040046.
bool WebEngineIsUsable(int version);

// Texts of a command string: the prompt is the text before the first
// newline (the whole string without one), the tip the text after it. False
// when the string is absent (and, for the tip, when it has no newline).
using StringLoader = std::function<std::string(int id)>;
bool LoadPromptText(const StringLoader& strings, int id, std::string& text);
bool LoadTipText(const StringLoader& strings, int id, std::string& text);

// A tool tip holds at most 79 characters (not bytes).
inline constexpr int kMaxTipCharacters = 79;
std::string CutTipText(const std::string& text);

}  // namespace crvguide
