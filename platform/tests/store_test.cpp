// Stores: key tree text form, the per-user file store with the profile
// functions, the read-only machine store and the identity store.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <sys/wait.h>

#include "identity_store.h"
#include "key_store.h"
#include "memory_identity_store.h"
#include "memory_key_store.h"
#include "utilities.h"
#include "test_support.h"
#include "fault_shim.h"
#include "file_io.h"
#include "scratch_dir.h"

using namespace platform;
using suite_test::ScratchDir;

namespace {

// Gives the permission bits of the path itself, because lstat does not follow a final symlink. It
// gives 0 when lstat fails, so a missing path is reported as mode 0 instead of failing at the
// call.
unsigned mode_of(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

// Counts every entry in the folder, hidden ones included, since directory_iterator skips only "."
// and "..". It is used to show that an atomic write leaves no temporary file behind.
int count_entries(const std::string& folder) {
  int n = 0;
  for (auto& e : std::filesystem::directory_iterator(folder)) (void)e, ++n;
  return n;
}

// Each row is set into one tree, serialised and parsed into a second tree, and must come back
// equal in type and bytes. The rows hold multibyte and full-width names, '=' '\\' and line breaks
// inside names and data, the empty default name, the largest dword, binary data with a NUL, and
// brackets that could pass for a section line. The final check also needs a second serialisation
// to give identical text.
TEST(KeyTree, TextFormRoundTripsAwkwardNamesAndValues) {
  KeyTree t;
  struct Row {
    const char* key;
    std::string name;
    RegValue value;
  } rows[] = {
      {"Software\\Tovra\\Corvel\\7.0\\Sigilo２\\Options", "Default Image Directory",
       RegValue::of_string("/home/u/画像 表ソ")},
      {"Software\\Tovra\\Corvel\\7.0\\Sigilo２\\Options", "a=b\\c", RegValue::of_string("x=y\\z\nline2\r")},
      {"Software\\Tovra\\Corvel\\7.0\\Sigilo２\\Options", "", RegValue::of_string("default value")},
      {"Software\\Tovra\\Corvel\\7.0\\Sigilo２\\Settings", "Rotate Mode", RegValue::of_dword(4294967295u)},
      {"Software\\Tovra\\Sigilo\\2.0", "QLO-RWM GUID", RegValue::of_binary(std::string("\0\x01\xff\x5c", 4))},
      {"Software\\odd]key", "[not a section]", RegValue::of_string("")},
  };
  // ASSERT stops the test at the first rejected set, so later comparisons cannot report against a
  // half-built tree.
  for (const Row& r : rows) ASSERT_TRUE(t.set(r.key, r.name, r.value));
  KeyTree back;
  EXPECT_TRUE(back.parse(t.serialise()));
  for (const Row& r : rows) {
    // The rows share keys, so the value name is attached to each failure to show which row failed.
    SCOPED_TRACE(r.name);
    const RegValue* v = back.get(r.key, r.name);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*v, r.value);
  }
  EXPECT_EQ(back.serialise(), t.serialise());
}

// Key paths and value names compare without case. A later write under another spelling replaces
// the data but keeps the first spelling. The second path also has a doubled backslash and a
// trailing one, and these must be normalised so that it names the same key.
TEST(KeyTree, CaseInsensitiveKeepsFirstSpellingAndNormalisesPaths) {
  KeyTree t;
  t.set("Software\\Tovra\\Corvel", "Top", RegValue::of_string("a"));
  t.set("SOFTWARE\\\\tovra\\CORVEL\\", "TOP", RegValue::of_string("b"));
  ASSERT_EQ(t.keys().size(), 1u);
  EXPECT_EQ(t.keys()[0].path, "Software\\Tovra\\Corvel");
  ASSERT_EQ(t.keys()[0].values.size(), 1u);
  EXPECT_EQ(t.keys()[0].values[0].name, "Top");
  // The data is the later "b", although it is stored under the first spelling "Top".
  EXPECT_EQ(t.get("software\\tovra\\corvel", "top")->data, "b");
  // An ancestor of a stored key exists, but matching is by whole path components. "Software\\Tov"
  // is only a text prefix of "Software\\Tovra", so it is false.
  EXPECT_TRUE(t.key_exists("SOFTWARE\\TOVRA"));
  EXPECT_FALSE(t.key_exists("Software\\Tov"));
  // Erasing an ancestor removes its whole subtree. No empty parent is left behind, so even
  // "Software" is gone afterwards.
  EXPECT_TRUE(t.erase_key("software\\TOVRA"));
  EXPECT_FALSE(t.key_exists("Software"));
}

// parse returns false when any line is damaged, yet it keeps the good lines: the section and
// "s:good=1" survive. Each bad line is dropped: an unknown type letter, a dword with trailing
// non-digits, three hex digits that cannot fill whole bytes, an unknown escape, and a line without
// '='.
TEST(KeyTree, DamagedLinesAreReportedAndSkipped) {
  KeyTree t;
  EXPECT_FALSE(t.parse("[A]\ns:good=1\nq:bad=2\nd:num=12x\nb:hex=abc\ns:esc=\\q\nno equals\n"));
  ASSERT_NE(t.get("A", "good"), nullptr);
  EXPECT_EQ(t.get("A", "bad"), nullptr);
  EXPECT_EQ(t.get("A", "num"), nullptr);
  EXPECT_EQ(t.get("A", "hex"), nullptr);
  EXPECT_EQ(t.get("A", "esc"), nullptr);
}

// A store closed at the end of the inner scope must have put everything into the file, because a
// fresh store on the same path reads it back. The reopened Profile spells its path parts and every
// section and entry name in another case.
TEST(FileKeyStore, ProfileFunctionsOverTheFile) {
  ScratchDir dir;
  std::string path = dir / "cfg/Tovra/profile";
  {
    FileKeyStore store(path);
    Profile p(store, "Tovra\\Corvel\\7.0", "Sigilo２");
    // The store's folders do not exist yet, so reads return the defaults given. The writes below
    // create the folders, and the entry count at the end depends on this.
    EXPECT_EQ(p.get_int("Settings", "Rotate Mode", 7), 7);
    EXPECT_EQ(p.get_string("Options", "Default Image Directory", "def"), "def");
    // A negative number must round-trip through write_int and get_int.
    EXPECT_TRUE(p.write_int("Settings", "Rotate Mode", -3));
    EXPECT_TRUE(p.write_string("Options", "Default Image Directory", "/home/u/写真 フォルダ"));
    EXPECT_TRUE(p.write_string("オプション", "値 の 名前", "日本語ﾃｷｽﾄ"));
    EXPECT_TRUE(p.write_binary("Settings", "Placement", std::string("\x01\x00\x02", 3)));
  }
  FileKeyStore store(path);
  Profile p(store, "tovra\\corvel\\7.0", "SIGILO２");
  EXPECT_EQ(p.get_int("SETTINGS", "rotate mode", 7), -3);
  EXPECT_EQ(p.get_string("options", "DEFAULT IMAGE DIRECTORY"), "/home/u/写真 フォルダ");
  EXPECT_EQ(p.get_string("オプション", "値 の 名前"), "日本語ﾃｷｽﾄ");
  EXPECT_EQ(p.get_binary("Settings", "Placement").value(), std::string("\x01\x00\x02", 3));
  // A value of the other type reads as absent.
  EXPECT_EQ(p.get_int("Options", "Default Image Directory", 5), 5);
  // The reverse case: a dword read as a string also yields the default.
  EXPECT_EQ(p.get_string("Settings", "Rotate Mode", "x"), "x");
  // Only the named entry goes, and a later read falls back to the default.
  EXPECT_TRUE(p.erase_entry("Settings", "Rotate Mode"));
  EXPECT_EQ(p.get_int("Settings", "Rotate Mode", 9), 9);
  // erase_section removes the Options section only. The section with the Japanese name is still
  // readable afterwards.
  EXPECT_TRUE(p.erase_section("Options"));
  EXPECT_EQ(p.get_string("Options", "Default Image Directory", "gone"), "gone");
  EXPECT_EQ(p.get_string("オプション", "値 の 名前"), "日本語ﾃｷｽﾄ");
  // The store file is created owner-only, 0600.
  EXPECT_EQ(mode_of(path), 0600u);
  // Atomic writes leave nothing but the store and its lock file.
  EXPECT_EQ(count_entries(dir / "cfg/Tovra"), 2);
}

// A name that exists but cannot be loaded must not be taken for an empty store. load says
// unreadable rather than missing, and set refuses, because writing a new file in its place would
// lose what is there.
TEST(FileKeyStore, UnreadableFileIsNeverOverwritten) {
  ScratchDir dir;
  std::string path = dir / "profile";
  // A folder in place of the file: it exists but cannot be read as one.
  mkdir(path.c_str(), 0700);
  FileKeyStore store(path);
  KeyTree t;
  EXPECT_EQ(store.load(t), FileKeyStore::LoadResult::unreadable);
  EXPECT_FALSE(store.set("Software\\X", "v", RegValue::of_string("1")));
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

// The install-time file is hand-written INI text. ';' and '#' start comments, spaces around names
// and values are trimmed ("  Top = /opt/tovra corvel/  " keeps only its inner space), a CRLF
// ending is stripped, "@" names the default value, which is looked up by the empty name, and a
// stray line without '=' is skipped.
TEST(IniMachineStore, ReadsInstallTimeFile) {
  ScratchDir dir;
  suite_test::write_file(dir / "machine.ini",
                         "; written at install\n"
                         "[SOFTWARE\\Tovra\\Corvel\\7.0]\n"
                         "  Top = /opt/tovra corvel/  \n"
                         "# comment\n"
                         "UI-locale=japanese\r\n"
                         "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Netscape.exe]\n"
                         "@=/usr/bin/firefox\n"
                         "stray line\n");
  IniMachineStore m(dir / "machine.ini");
  EXPECT_EQ(m.get_string("software\\tovra\\corvel\\7.0", "top"), "/opt/tovra corvel/");
  EXPECT_EQ(m.get_string("SOFTWARE\\Tovra\\Corvel\\7.0", "UI-LOCALE"), "japanese");
  EXPECT_EQ(m.get_string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Netscape.exe", ""),
            "/usr/bin/firefox");
  // A key absent from the file yields the default given.
  EXPECT_EQ(m.get_string("SOFTWARE\\Tovra\\Corvel\\6.0", "Top", "none"), "none");
  // The machine store is read-only, so every set fails.
  EXPECT_FALSE(m.set("SOFTWARE\\Tovra", "x", RegValue::of_string("y")));
  // A missing file reads as an empty store, not as an error.
  IniMachineStore missing(dir / "nothing.ini");
  EXPECT_FALSE(missing.key_exists("SOFTWARE"));
}

// Each call returns 0 on success and nonzero on failure. A query fails before any Open and again
// after Close. Open ignores case.
TEST(CRegKeyReader, OpenQueryClose) {
  MemoryKeyStore m;
  m.tree.set("SOFTWARE\\A", "v", RegValue::of_string(std::string("text\0tail", 9)));
  m.tree.set("SOFTWARE\\A", "n", RegValue::of_dword(3));
  CRegKeyReader r;
  std::string out = "unchanged";
  EXPECT_NE(r.QueryString(out, "v"), 0);
  r.Open(m, "software\\a");
  r.Open(m, "SOFTWARE\\Missing");  // a failed open keeps the held key
  // The value holds an embedded NUL, and QueryString returns only the text before it, "text".
  EXPECT_EQ(r.QueryString(out, "V"), 0);
  EXPECT_EQ(out, "text");
  out = "unchanged";
  // A dword is not read as a string. Neither this failure nor the missing name below changes out.
  EXPECT_NE(r.QueryString(out, "n"), 0);
  EXPECT_NE(r.QueryString(out, "none"), 0);
  EXPECT_EQ(out, "unchanged");
  EXPECT_EQ(r.Close(), 0);
  EXPECT_NE(r.QueryString(out, "v"), 0);
}

// Byte i is seed + 7*i truncated to 8 bits: seed 1 gives 1, 8, 15, and so on. Seeds 1 and 2
// therefore differ in every byte, which lets a refused replacement be told apart.
Identity make_identity(std::uint8_t seed) {
  Identity id;
  for (size_t i = 0; i < id.size(); ++i) id[i] = static_cast<std::uint8_t>(seed + i * 7);
  return id;
}

// create_identity only succeeds when no identity exists. The second call, with another seed, fails
// and leaves the first identity. The file is 0600 and its folder, made with its parents, is 0700.
TEST(FileIdentityStore, CreatedOncePrivateAndNeverReplaced) {
  ScratchDir dir;
  FileIdentityStore store(dir / "Tovra/Sigilo/2.0");
  Identity id;
  EXPECT_EQ(store.read_identity(id), SecretStatus::missing);
  ASSERT_TRUE(store.create_identity(make_identity(1)));
  EXPECT_EQ(mode_of(store.file_path()), 0600u);
  EXPECT_EQ(mode_of(dir / "Tovra/Sigilo/2.0"), 0700u);
  EXPECT_FALSE(store.create_identity(make_identity(2)));
  ASSERT_EQ(store.read_identity(id), SecretStatus::ok);
  EXPECT_EQ(id, make_identity(1));

  // The check value's eight bytes are distinct so that any reordering shows. got starts zeroed.
  CheckValue cv{1, 2, 3, 4, 5, 6, 7, 8}, got{};
  EXPECT_EQ(store.read_check_value("私のラベル", got), SecretStatus::missing);
  EXPECT_TRUE(store.write_check_value("私のラベル Owner", cv));
  // Labels match without case, including the suffix after the Japanese part.
  EXPECT_EQ(store.read_check_value("私のラベル OWNER", got), SecretStatus::ok);
  EXPECT_EQ(got, cv);
  // The identity is stored under the value name "QLO-RWM GUID", so a check value by that name in
  // any case is refused.
  EXPECT_FALSE(store.write_check_value("qlo-rwm guid", cv));  // never over the identity
  EXPECT_TRUE(store.erase_check_value("私のラベル owner"));
  EXPECT_EQ(store.read_check_value("私のラベル Owner", got), SecretStatus::missing);
  // Rewriting the file for the erase kept both the identity and the 0600 mode.
  ASSERT_EQ(store.read_identity(id), SecretStatus::ok);
  EXPECT_EQ(id, make_identity(1));
  EXPECT_EQ(mode_of(store.file_path()), 0600u);
}

// Each case puts damaged content where the identity file belongs. Every case must read as
// unreadable, not missing, because a missing identity would let create_identity write a new one
// over it. create_identity must refuse, and the file text must stay byte for byte the same.
TEST(FileIdentityStore, UnreadableIsToldApartFromMissing) {
  ScratchDir dir;
  struct Case {
    const char* what;
    std::string content;  // empty: the file is a folder
  } cases[] = {
      {"damaged line", "[Software\\Tovra\\Sigilo\\2.0]\nb:QLO-RWM GUID=00zz\n"},
      {"short identity", "[Software\\Tovra\\Sigilo\\2.0]\nb:QLO-RWM GUID=0011\n"},
      {"identity of wrong type", "[Software\\Tovra\\Sigilo\\2.0]\ns:QLO-RWM GUID=abc\n"},
      {"a folder in its place", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own folder, id0, id1 and so on, so one case's file cannot reach the next.
    std::string folder = dir / ("id" + std::to_string(n++));
    mkdir(folder.c_str(), 0700);
    FileIdentityStore store(folder);
    // Empty content marks the folder case. It has no text to compare, so the comparison below
    // skips it.
    if (c.content.empty())
      mkdir(store.file_path().c_str(), 0700);
    else
      suite_test::write_file(store.file_path(), c.content);
    Identity id;
    EXPECT_EQ(store.read_identity(id), SecretStatus::unreadable);
    EXPECT_FALSE(store.create_identity(make_identity(3)));
    if (!c.content.empty()) {
      EXPECT_EQ(suite_test::read_text(store.file_path()), c.content);
    }
  }
  // A check value of the wrong length is unreadable, not missing.
  FileIdentityStore store(dir / "cv");
  mkdir((dir / "cv").c_str(), 0700);
  // The hex is well formed but gives two bytes where a check value holds eight.
  suite_test::write_file(store.file_path(), "[Software\\Tovra\\Sigilo\\2.0]\nb:Label=0102\n");
  CheckValue cv;
  EXPECT_EQ(store.read_check_value("label", cv), SecretStatus::unreadable);
}

// The file store and the memory store run the same steps through the IdentityStore base.
// raise_label_mark only ever increases the mark. Raising to 3 after 5 still returns true but keeps
// 5.
TEST(IdentityStores, LabelMarkNeverGoesDown) {
  ScratchDir dir;
  FileIdentityStore file(dir / "ids");
  MemoryIdentityStore memory;
  // The casts give the braced list a single element type, so the range-for can deduce
  // std::initializer_list<IdentityStore*>.
  for (IdentityStore* store : {static_cast<IdentityStore*>(&file), static_cast<IdentityStore*>(&memory)}) {
    std::uint32_t mark = 99;
    EXPECT_EQ(store->read_label_mark(mark), SecretStatus::missing);
    EXPECT_TRUE(store->raise_label_mark(5));
    ASSERT_EQ(store->read_label_mark(mark), SecretStatus::ok);
    EXPECT_EQ(mark, 5u);
    EXPECT_TRUE(store->raise_label_mark(3));
    ASSERT_EQ(store->read_label_mark(mark), SecretStatus::ok);
    EXPECT_EQ(mark, 5u);
    EXPECT_TRUE(store->raise_label_mark(65534));
    ASSERT_EQ(store->read_label_mark(mark), SecretStatus::ok);
    EXPECT_EQ(mark, 65534u);
    // The mark is no check value: no label title reaches it.
    CheckValue cv;
    // The mark is kept under the RWM subkey, as the text appended below shows, so a check-value
    // look-up by its name finds nothing.
    EXPECT_EQ(store->read_check_value("Label Mark", cv), SecretStatus::missing);
  }
  // A mark of another type makes the store's mark unreadable, and it is not
  // replaced.
  FileIdentityStore odd(dir / "odd");
  ASSERT_TRUE(odd.create_identity(make_identity(6)));
  std::string text =
      suite_test::read_text(odd.file_path()) + "[Software\\Tovra\\Sigilo\\2.0\\RWM]\ns:Label Mark=7\n";
  ASSERT_TRUE(suite_test::write_file(odd.file_path(), text));
  std::uint32_t mark = 0;
  EXPECT_EQ(odd.read_label_mark(mark), SecretStatus::unreadable);
  EXPECT_FALSE(odd.raise_label_mark(8));
  EXPECT_EQ(suite_test::read_text(odd.file_path()), text);
  // The memory store's flag stands in for the same unreadable state.
  memory.unreadable = true;
  EXPECT_EQ(memory.read_label_mark(mark), SecretStatus::unreadable);
  EXPECT_FALSE(memory.raise_label_mark(9));
}

// Both stores change their file by the one locked read-modify-write: what
// is at the file's name decides whether a change may be written. The
// profile is lenient (a damaged line is dropped by the next change), the
// identity strict; a link or a file that cannot be read stops both.
TEST(KeyTreeFile, ChangesRefuseWhatWouldBeLost) {
  ScratchDir dir;
  const std::string good = "[Software\\Tovra\\Sigilo\\2.0]\nb:Kept=0102030405060708\n\n";
  const std::string damaged = "[Software\\Tovra\\Sigilo\\2.0]\nb:Kept=0102030405060708\nq:odd=1\n\n";
  // What is at the store's file name before the change is tried.
  enum class At { nothing, good_file, damaged_file, link_to_good_file, folder };
  struct Case {
    const char* what;
    bool identity;  // else the profile
    At at;
    // Whether the change is expected to succeed and be written.
    bool written;
  } cases[] = {
      {"profile, no file yet", false, At::nothing, true},
      {"profile, a good file", false, At::good_file, true},
      {"profile, a damaged line", false, At::damaged_file, true},
      {"profile, a link at its name", false, At::link_to_good_file, false},
      {"profile, a folder at its name", false, At::folder, false},
      {"identity, no file yet", true, At::nothing, true},
      {"identity, a good file", true, At::good_file, true},
      {"identity, a damaged line", true, At::damaged_file, false},
      {"identity, a link at its name", true, At::link_to_good_file, false},
      {"identity, a folder at its name", true, At::folder, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir / ("f" + std::to_string(n++));
    mkdir(folder.c_str(), 0700);
    FileIdentityStore identity(folder);
    FileKeyStore profile(folder + "/profile");
    // Both stores share the folder. The case decides which file is set up and which store writes.
    const std::string path = c.identity ? identity.file_path() : profile.path();
    // The link's target sits outside the store's name. It is compared afterwards to show that the
    // link was neither followed for writing nor replaced.
    const std::string elsewhere = folder + "/elsewhere";
    std::string before;
    switch (c.at) {
      case At::nothing:
        break;
      case At::good_file:
      case At::damaged_file:
        before = c.at == At::good_file ? good : damaged;
        ASSERT_TRUE(suite_test::write_file(path, before));
        break;
      case At::link_to_good_file:
        ASSERT_TRUE(suite_test::write_file(elsewhere, good));
        ASSERT_EQ(symlink(elsewhere.c_str(), path.c_str()), 0);
        break;
      case At::folder:
        mkdir(path.c_str(), 0700);
        break;
    }
    const CheckValue cv{9, 9, 9, 9, 9, 9, 9, 9};
    // The profile writes the same eight 0x09 bytes as the check value, so a success in either
    // store must produce the same "b:New=0909090909090909" line.
    const bool ok = c.identity ? identity.write_check_value("New", cv)
                               : profile.set("Software\\Tovra\\Sigilo\\2.0", "New",
                                             RegValue::of_binary(std::string(8, '\x09')));
    EXPECT_EQ(ok, c.written);
    if (c.written) {
      const std::string after = suite_test::read_text(path);
      EXPECT_NE(after.find("b:New=0909090909090909"), std::string::npos) << after;
      // A successful write drops the damaged "q:odd" line, which only the lenient profile case
      // has, and keeps the good "Kept" line.
      EXPECT_EQ(after.find("q:odd"), std::string::npos) << after;
      if (c.at != At::nothing) {
        EXPECT_NE(after.find("b:Kept=0102030405060708"), std::string::npos) << after;
      }
      // The mode is 0600 even when the write created the file.
      EXPECT_EQ(mode_of(path), 0600u);
    } else if (c.at == At::link_to_good_file) {
      struct stat st;
      ASSERT_EQ(lstat(path.c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode));
      EXPECT_EQ(suite_test::read_text(elsewhere), good);
      // Reads: the profile through the link, the identity never.
      CheckValue kept{};
      if (c.identity) {
        EXPECT_EQ(identity.read_check_value("Kept", kept), SecretStatus::unreadable);
      } else {
        EXPECT_TRUE(profile.get("Software\\Tovra\\Sigilo\\2.0", "Kept").has_value());
      }
    } else if (c.at == At::folder) {
      EXPECT_TRUE(std::filesystem::is_directory(path));
    } else {
      EXPECT_EQ(suite_test::read_text(path), before);
    }
  }
}

// The memory store keeps the file store's contract: create happens once, labels match without
// case, and the unreadable flag makes reads unreadable and writes fail.
TEST(MemoryIdentityStore, BehavesLikeTheFileStore) {
  MemoryIdentityStore m;
  Identity id;
  EXPECT_EQ(m.read_identity(id), SecretStatus::missing);
  EXPECT_TRUE(m.create_identity(make_identity(4)));
  EXPECT_FALSE(m.create_identity(make_identity(5)));
  EXPECT_TRUE(m.write_check_value("Abc", CheckValue{}));
  CheckValue cv;
  EXPECT_EQ(m.read_check_value("aBC", cv), SecretStatus::ok);
  m.unreadable = true;
  EXPECT_EQ(m.read_identity(id), SecretStatus::unreadable);
  EXPECT_FALSE(m.write_check_value("x", cv));
}

}  // namespace

namespace {

// Two forked children write 40 dwords each, under separate keys, into one file at the same time.
// Each set is a locked read-modify-write, so the parent finds all 80 names only if no write was
// based on a stale read.
TEST(FileKeyStore, TwoWritingProcessesLoseNothing) {
  ScratchDir dir;
  std::string path = dir / "Tovra/profile";
  pid_t kids[2];
  for (int k = 0; k < 2; ++k) {
    kids[k] = fork();
    if (kids[k] == 0) {
      FileKeyStore store(path);
      bool ok = true;
      for (int i = 0; i < 40; ++i)
        ok = store.set("Software\\P" + std::to_string(k), "v" + std::to_string(i), RegValue::of_dword(i)) &&
             ok;
      // _exit ends the child without running the test framework's exit handling, which was copied
      // from the parent.
      _exit(ok ? 0 : 1);
    }
  }
  for (pid_t kid : kids) {
    int status = 0;
    waitpid(kid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  FileKeyStore store(path);
  for (int k = 0; k < 2; ++k) EXPECT_EQ(store.value_names("Software\\P" + std::to_string(k)).size(), 40u);
}

// Damaged store files: every mutation of a good file parses without a crash,
// and what parses serialises back to text that parses to the same tree.
TEST(KeyTree, MutatedFilesParseSafely) {
  KeyTree good;
  good.set("Software\\Tovra\\Corvel\\7.0\\Sigilo２\\Options", "Default Image Directory",
           RegValue::of_string("/x/表"));
  good.set("Software\\Tovra\\Corvel\\7.0\\Sigilo２\\Settings", "Rotate Mode", RegValue::of_dword(3));
  good.set("Software\\Tovra\\Sigilo\\2.0", "QLO-RWM GUID", RegValue::of_binary(std::string(16, '\x5c')));
  const std::string text = good.serialise();
  // A fixed seed makes any failing round repeatable from the round number reported.
  std::mt19937 rng(20261216);
  // These are the characters that matter to the text form (brackets, backslash, '=', ':', line
  // ends, type letters, hex digits, space), plus three non-ASCII bytes.
  const char alphabet[] = "[]\\=:\n\rsdbe0f9 \xe8\xa1\xa8";
  for (int round = 0; round < 3000; ++round) {
    std::string t = text;
    // Each round makes one to four edits.
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      // pos may equal the size, so an insert can append. Erase and overwrite check the bounds.
      size_t pos = rng() % (t.size() + 1);
      switch (rng() % 3) {
        case 0:
          // sizeof alphabet - 1 leaves out the terminating NUL.
          t.insert(pos, 1, alphabet[rng() % (sizeof alphabet - 1)]);
          break;
        case 1:
          if (pos < t.size()) t.erase(pos, 1);
          break;
        default:
          if (pos < t.size()) t[pos] = static_cast<char>(rng());
      }
    }
    KeyTree a, b;
    // The result is ignored because damaged text may rightly report failure. What must hold is
    // that whatever was kept serialises to text that parses cleanly and reproduces itself.
    a.parse(t);
    EXPECT_TRUE(b.parse(a.serialise())) << "round " << round;
    EXPECT_EQ(b.serialise(), a.serialise()) << "round " << round;
  }
}

}  // namespace

// A change whose lock cannot be had (an interposed flock failing as on a
// network home without a lock daemon) writes nothing and says so, for the
// profile and the identity file alike; a signal during the wait is only
// waited out.
TEST(KeyTreeFile, LockThatCannotBeHadWritesNothing) {
  ScratchDir dir;
  const std::string key = "Software\\Tovra\\Sigilo\\2.0";
  const CheckValue cv{1, 2, 3, 4, 5, 6, 7, 8};
  // The test runs twice: once with no files, once over files written before any fault is armed.
  for (int had_file = 0; had_file < 2; ++had_file) {
    SCOPED_TRACE(had_file ? "over a file" : "no file yet");
    const std::string folder = dir / ("f" + std::to_string(had_file));
    mkdir(folder.c_str(), 0700);
    FileKeyStore profile(folder + "/profile");
    FileIdentityStore identity(folder);
    if (had_file) {
      ASSERT_TRUE(profile.set(key, "Old", RegValue::of_binary("old")));
      ASSERT_TRUE(identity.write_check_value("Old", cv));
    }
    // The state is the file's text, or "none" when nothing is at the name (lstat counts a link as
    // present). This lets "still no file" compare equal as well.
    auto state = [&](const std::string& path) {
      struct stat st {};
      return lstat(path.c_str(), &st) == 0 ? suite_test::read_text(path) : std::string("none");
    };
    const std::string profile_before = state(profile.path()), identity_before = state(identity.file_path());
    for (int err : {ENOLCK, EBADF}) {
      SCOPED_TRACE(err);
      // flock now fails with err. The shim is disarmed before the state checks.
      suite_fault::arm({.flock_errno = err});
      EXPECT_FALSE(profile.set(key, "New", RegValue::of_binary("new")));
      EXPECT_FALSE(identity.write_check_value("New", cv));
      suite_fault::disarm();
      EXPECT_EQ(state(profile.path()), profile_before);
      EXPECT_EQ(state(identity.file_path()), identity_before);
    }
    // Two interrupted waits in a row must be retried until the change is written.
    suite_fault::arm({.flock_errno = EINTR, .flock_count = 2});
    EXPECT_TRUE(profile.set(key, "New", RegValue::of_binary("new")));
    suite_fault::disarm();
    EXPECT_TRUE(profile.get(key, "New").has_value());
  }
}
