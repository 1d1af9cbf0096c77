// Family layer: product folders, tool names, registry key names and readers.
#include "family.h"

#include <gtest/gtest.h>

#include "launcher.h"
#include "memory_key_store.h"
#include "recording_launcher.h"

namespace {

// Only types 13, 26 and 31 give a folder here; 12, 0 and an empty family give an empty text, and
// "/opt/tovra" gains its "/" like "/opt/tovra/".
TEST(CCvlCommon, ProductFoldersByNumber) {
  struct Row {
    std::string family;
    int type;
    std::string folder;
  } rows[] = {
      {"/opt/tovra", 13, "/opt/tovra/bin/"},
      {"/opt/tovra/", 13, "/opt/tovra/bin/"},
      {"/opt/tovra/", 26, "/opt/tovra/tutorial/"},
      {"/opt/tovra/", 31, "/opt/tovra/guide/"},
      {"/opt/tovra/", 12, ""},
      {"/opt/tovra/", 0, ""},
      {"", 13, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.family + " " + std::to_string(r.type));
    CCvlCommon c(r.family);
    c.initialize("ja", false, false);
    EXPECT_EQ(c.getProductFolder(r.type, 0), r.folder);
  }
  CCvlCommon c("/x");
  c.initialize("zh", false, false);
  EXPECT_EQ(c.language(), "zh");
  EXPECT_EQ(CCvlCommon::getSetRegistryKey(), "Tovra\\Corvel\\7.0");
  EXPECT_EQ(CCvlCommon::getKeyWayboard(), "Wayboard");
  // Tool names are bare: each must be non-empty and carry no ".exe".
  for (const std::string& n :
       {CCvlCommon::getFileNameCrvpage(), CCvlCommon::getFileNameDravix(), CCvlCommon::getFileNameMovara(),
        CCvlCommon::getFileNameReelix(), CCvlCommon::getFileNameVantra()}) {
    EXPECT_FALSE(n.empty());
    EXPECT_EQ(n.find(".exe"), std::string::npos);
  }
}

// exec hands the launcher's result back only for full paths; "bin/qtv" and "" return 0 without
// reaching the launcher, so just two calls are recorded.
TEST(CCvlShellSv, StartsOnlyFullPaths) {
  platform::RecordingLauncher l;
  CCvlShellSv shell(l);
  l.result = 77;
  EXPECT_EQ(shell.exec("/opt/tovra/bin/qtv"), 77);
  EXPECT_EQ(shell.exec("bin/qtv"), 0);
  EXPECT_EQ(shell.exec(""), 0);
  std::vector<std::string> args = {"a b"};
  EXPECT_EQ(shell.exec("/opt/x", &args), 77);
  ASSERT_EQ(l.calls.size(), 2u);
  // Without args the recorded list is empty; with args, "a b" stays one argument.
  EXPECT_TRUE(l.calls[0].args.empty());
  EXPECT_EQ(l.calls[1].args, args);
  l.result = 0;
  EXPECT_EQ(shell.exec("/opt/tovra/bin/qtv"), 0);
}

TEST(CRegistryBase, UserValueElseMachineValue) {
  platform::MemoryKeyStore user, machine;
  const std::string key = "Software\\Tovra\\Corvel\\7.0\\Settings";
  // The machine key is spelled "SOFTWARE" while the reader asks for "Software", so key lookup
  // ignores case.
  machine.tree.set("SOFTWARE\\Tovra\\Corvel\\7.0\\Settings", "UI-locale",
                   platform::RegValue::of_string("japanese"));
  // The user store is read first; only an empty result falls back to the machine store.
  auto read = [&]() {
    CRegistryBase hkcu(key, user, 0, 1);
    std::string v = hkcu.GetValueString("UI-locale", "", 1);
    if (v.empty()) {
      CHKLMRegistryBase hklm(key, machine, 0, 0);
      v = hklm.GetValueString("UI-locale", "", 1);
    }
    return v;
  };
  EXPECT_EQ(read(), "japanese");
  // Set as "ui-locale" yet read as "UI-locale", and the user value now wins over the machine one.
  user.tree.set(key, "ui-locale", platform::RegValue::of_string("english"));
  EXPECT_EQ(read(), "english");
  CRegistryBase r(key, user);
  // A name that is in neither store gives the default passed in.
  EXPECT_EQ(r.GetValueString("missing", "dflt"), "dflt");
}

}  // namespace
