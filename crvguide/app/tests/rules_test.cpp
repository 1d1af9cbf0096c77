// The guide launcher's window-free start-up rules: language names and
// codes, where the language comes from, the engine check, prompts and tips.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "key_store.h"
#include "crvguide_strings.h"
#include "memory_key_store.h"
#include "ui_language.h"

namespace {

using crvguide::LangIdFromLanguageName;

// Each row pairs a spelling with the id LangIdFromLanguageName must return, and the mixed cases
// show that the lookup ignores case. The last four rows show that only whole names match. "korean"
// gives 0 although "Korea" is in the table, and so does "chinese" without its suffix. The empty
// string gives 0, and so does "japanese " with one trailing space.
TEST(Language, NamesOfTheTableInAnyCase) {
  const struct {
    const char* name;
    int id;
  } rows[] = {
      {"English", 0x409},
      {"FRENCH", 0x40C},
      {"German", 0x407},
      {"ItAlIaN", 0x410},
      {"spanish", 0x40A},
      {"JaPaNeSe", 0x411},
      {"Korea", 0x412},
      {"Chinese-S", 0x804},
      {"CHINESE-T", 0x404},
      {"portuguese", 0x416},
      {"Arabic", 0x401},
      {"czech", 0x405},
      {"Danish", 0x406},
      {"DUTCH", 0x413},
      {"finnish", 0x40B},
      {"Greek", 0x408},
      {"hebrew", 0x40D},
      {"Hungarian", 0x40E},
      {"Norwegian", 0x414},
      {"POLISH", 0x415},
      {"Russian", 0x419},
      {"swedish", 0x41D},
      {"Turkish", 0x41F},
      // Not in the table.
      {"korean", 0},
      {"chinese", 0},
      {"", 0},
      {"japanese ", 0},
  };
  // All rows share one EXPECT, so the trace names the row that failed.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(LangIdFromLanguageName(r.name), r.id);
  }
}

// Codes come from the function's own mapping: 0x404 gives "ch" while 0x804 gives "zh". An id with
// no entry (0x809, 0) gives the empty string. So does a known id with a bit set above the low 16
// (0x411 | 0x10000), which shows the whole id is compared, not a masked part of it.
TEST(Language, CodesOfInstalledIdsOnly) {
  const std::map<int, std::string> rows = {
      {0x411, "ja"}, {0x804, "zh"}, {0x404, "ch"}, {0x412, "ko"}, {0x414, "no"},
      {0x41F, "tr"}, {0x409, "en"}, {0, ""},       {0x809, ""},   {0x411 | 0x10000, ""},
  };
  for (const auto& [id, code] : rows) EXPECT_EQ(crvguide::LanguageCodeOfId(id), code) << std::hex << id;
}

// The key path is compared as one exact string, separators included.
TEST(Language, SettingsKeyComesFromTheStringTable) {
  EXPECT_EQ(crvguide::GetSettingsKeyPath(), "Software\\Tovra\\Corvel\\7.0\\Settings");
}

// A fake environment from a table.
crvguide::EnvReader Env(std::map<std::string, std::string> vars) {
  // The map is moved into the lambda, so the reader owns its table and each returned c_str stays
  // valid as long as the reader lives. An unset name gives nullptr, the way getenv answers.
  return [vars = std::move(vars)](const char* name) -> const char* {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
}

// LC_ALL wins over LANG even when it is "C", which gives 0. An empty LC_ALL is passed over, and
// then LC_MESSAGES wins over LANG. The region picks the Chinese id: TW and HK give 0x404, while CN
// and bare "zh" give 0x804. Both nb and nn give 0x414. POSIX, C.UTF-8, languages outside the table
// and the three-letter "eng" give 0, as does an empty environment.
TEST(Language, LocaleOfTheProcess) {
  const struct {
    std::map<std::string, std::string> env;
    int id;
  } rows[] = {
      {{{"LANG", "ja_JP.UTF-8"}}, 0x411},
      {{{"LC_ALL", "C"}, {"LANG", "ja_JP.UTF-8"}}, 0},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "de_DE@euro"}, {"LANG", "ja_JP.UTF-8"}}, 0x407},
      {{{"LANG", "zh_TW.UTF-8"}}, 0x404},
      {{{"LANG", "zh_HK"}}, 0x404},
      {{{"LANG", "zh_CN.GB18030"}}, 0x804},
      {{{"LANG", "zh"}}, 0x804},
      {{{"LANG", "nb_NO.UTF-8"}}, 0x414},
      {{{"LANG", "nn_NO"}}, 0x414},
      {{{"LANG", "pt_BR.UTF-8"}}, 0x416},
      {{{"LANG", "ko_KR.EUC-KR"}}, 0x412},
      {{{"LANG", "POSIX"}}, 0},
      {{{"LANG", "C.UTF-8"}}, 0},
      {{{"LANG", "fy_NL"}}, 0},
      {{{"LANG", "ch_XX"}}, 0},
      {{{"LANG", "eng_GB"}}, 0},
      {{}, 0},
  };
  for (const auto& r : rows) {
    std::string what;
    // The trace lists every variable of the row as "k=v ", so a failure shows the whole
    // environment.
    for (const auto& [k, v] : r.env) what += k + "=" + v + " ";
    SCOPED_TRACE(what);
    EXPECT_EQ(crvguide::LocaleLanguageId(Env(r.env)), r.id);
  }
}

// The expectations run in order, and each one builds on the store values set before it.
TEST(Language, UserStoreBeforeMachineStoreBeforeLocale) {
  const std::string key = "Software\\Tovra\\Corvel\\7.0\\Settings";
  const auto ja = Env({{"LANG", "ja_JP.UTF-8"}});
  const auto c = Env({{"LC_ALL", "C"}, {"LANG", "ja_JP.UTF-8"}});
  // The machine store is marked read-only, while tree.set below fills it directly.
  platform::MemoryKeyStore user, machine;
  machine.read_only = true;

  // No value anywhere: the locale.
  EXPECT_EQ(crvguide::GetUILanguageCode(user, machine, ja), "ja");
  // Under LC_ALL=C the locale gives 0, so with no stored value the code is empty.
  EXPECT_EQ(crvguide::GetUILanguageCode(user, machine, c), "");
  // The machine's value.
  machine.tree.set(key, "ui-LOCALE", platform::RegValue::of_string("chinese-t"));
  EXPECT_EQ(crvguide::GetUILanguageCode(user, machine, ja), "ch");
  // The user's value first.
  user.set(key, "UI-locale", platform::RegValue::of_string("Chinese-S"));
  EXPECT_EQ(crvguide::GetUILanguageCode(user, machine, ja), "zh");
  user.set(key, "UI-locale", platform::RegValue::of_string("JaPaNeSe"));
  EXPECT_EQ(crvguide::GetUILanguageCode(user, machine, c), "ja");
  // A name outside the table is no language, whatever the locale says.
  user.set(key, "UI-locale", platform::RegValue::of_string("klingon"));
  // A stored name that is not in the table ends the search with "". It does not fall back to the
  // machine's "chinese-t" or to the locale's "ja".
  EXPECT_EQ(crvguide::GetUILanguageCode(user, machine, ja), "");
  // An empty user value falls through to the machine.
  user.set(key, "UI-locale", platform::RegValue::of_string(""));
  // An empty user value counts as absent, so the machine's "chinese-t" gives "ch" again.
  EXPECT_EQ(crvguide::GetUILanguageCode(user, machine, ja), "ch");
}

// 0x00040046 is the last version refused and 0x00040047 the first accepted. A version of 0 is
// refused as well.
TEST(WebEngine, VersionAbove4Point70) {
  EXPECT_FALSE(crvguide::WebEngineIsUsable(0));
  EXPECT_FALSE(crvguide::WebEngineIsUsable(0x00040046));
  EXPECT_TRUE(crvguide::WebEngineIsUsable(0x00040047));
  EXPECT_TRUE(crvguide::WebEngineIsUsable(0x00060004));
}

// The text before the first newline is the prompt and the text after it is the tip. Without a
// newline there is a prompt only. A trailing newline still yields a tip, an empty one, that counts
// as present. An id the loader lacks (99) makes both calls return false.
TEST(Prompts, PromptBeforeTheNewlineTipAfterIt) {
  const std::map<int, std::string> table = {{1, "a\nb"}, {2, "a"}, {3, "a\n"}, {4, "\nb"}};
  const crvguide::StringLoader strings = [&table](int id) {
    auto it = table.find(id);
    return it == table.end() ? std::string() : it->second;
  };
  const struct {
    int id;
    bool has_prompt;
    const char* prompt;
    bool has_tip;
    const char* tip;
  } rows[] = {
      {1, true, "a", true, "b"}, {2, true, "a", false, ""},  {3, true, "a", true, ""},
      {4, true, "", true, "b"},  {99, false, "", false, ""},  // absent
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    // The "unchanged" sentinel proves that a false return leaves the output string untouched.
    std::string prompt = "unchanged", tip = "unchanged";
    EXPECT_EQ(crvguide::LoadPromptText(strings, r.id, prompt), r.has_prompt);
    EXPECT_EQ(prompt, r.has_prompt ? r.prompt : "unchanged");
    EXPECT_EQ(crvguide::LoadTipText(strings, r.id, tip), r.has_tip);
    EXPECT_EQ(tip, r.has_tip ? r.tip : "unchanged");
  }
}

TEST(Prompts, TipIsCutAt79CharactersNotBytes) {
  std::string wide;
  // 100 characters of three bytes each are cut to 79 characters, 237 bytes, so the limit counts
  // UTF-8 characters rather than bytes. Text of 79 or fewer characters, including the empty
  // string, comes back as it was.
  for (int i = 0; i < 100; ++i) wide += "字";  // three bytes each
  const std::string cut = crvguide::CutTipText(wide);
  EXPECT_EQ(cut.size(), 79u * 3);
  std::string ascii(100, 'x');
  EXPECT_EQ(crvguide::CutTipText(ascii), std::string(79, 'x'));
  EXPECT_EQ(crvguide::CutTipText(std::string(79, 'y')), std::string(79, 'y'));
  EXPECT_EQ(crvguide::CutTipText(""), "");
}

TEST(Prompts, TheProgramsCommandStrings) {
  // This loader reads the program's real string table by number rather than a fake table.
  const crvguide::StringLoader strings = [](int id) { return std::string(crvguide::LoadStringByNumber(id)); };
  std::string prompt, tip;
  ASSERT_TRUE(crvguide::LoadPromptText(strings, ID_TOOL_SIGILO, prompt));
  EXPECT_EQ(prompt, "『Sigilo２』を起動します");
  ASSERT_TRUE(crvguide::LoadTipText(strings, ID_TOOL_SIGILO, tip));
  EXPECT_EQ(tip, "画像に電子透かしを埋め込みます");
  // The bar's commands have a prompt and no tip.
  const std::pair<crvguide::WayboardCommand, crvguide::GuideString> bar[] = {
      {crvguide::ID_BACK, crvguide::IDS_BUTTON_BACK},  {crvguide::ID_FORWARD, crvguide::IDS_BUTTON_FORWARD},
      {crvguide::ID_STOP, crvguide::IDS_BUTTON_STOP},  {crvguide::ID_REFRESH, crvguide::IDS_BUTTON_REFRESH},
      {crvguide::ID_HOME, crvguide::IDS_BUTTON_HOME},  {crvguide::ID_SETTINGS, crvguide::IDS_BUTTON_SETTINGS},
      {crvguide::ID_TOOLS, crvguide::IDS_BUTTON_TOOLS}};
  // For each bar command the prompt equals the button's own label, and LoadTipText reports that
  // there is no tip.
  for (const auto& [command, button] : bar) {
    SCOPED_TRACE(command);
    EXPECT_TRUE(crvguide::LoadPromptText(strings, command, prompt));
    EXPECT_EQ(prompt, std::string(crvguide::LoadString(button)));
    EXPECT_FALSE(crvguide::LoadTipText(strings, command, tip));
  }
}

}  // namespace
