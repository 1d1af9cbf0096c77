// Shared utilities: path parts, folders, installed programs, files, lists,
// copy, rename and delete safety, rounding.
#include "utilities.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <csignal>
#include <filesystem>

#include "file_safety.h"
#include "launcher.h"
#include "memory_key_store.h"
#include "recording_launcher.h"
#include "prompter.h"
#include "recording_prompter.h"
#include "test_support.h"
#include "file_io.h"
#include "scratch_dir.h"

using namespace platform;
using suite_test::read_text;
using suite_test::ScratchDir;
using suite_test::write_file;

namespace {

unsigned mode_of(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

// This is also true for a dangling symlink, because lstat does not follow it.
bool exists_no_follow(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Only the last dot splits off an extension: "rel/x.tar.gz" gives title "x.tar", extension ".gz"
// and companion "rel/x.tar.exe". A dot in the folder, as in "/a.b/noext", is not an extension. A
// trailing dot is an extension "." of its own. Folders keep their '/', and the drive part is empty
// for every row.
TEST(PathParts, Table) {
  struct Row {
    std::string path, name, title, folder, ext, exe, no_ext;
  } rows[] = {
      {"/dir/name.ext", "name.ext", "name", "/dir/", ".ext", "/dir/name.exe", "/dir/name"},
      {"/写真表/画像表.jpg", "画像表.jpg", "画像表", "/写真表/", ".jpg", "/写真表/画像表.exe",
       "/写真表/画像表"},
      {"/ソ/ソ.ソ", "ソ.ソ", "ソ", "/ソ/", ".ソ", "/ソ/ソ.exe", "/ソ/ソ"},
      {"/a.b/noext", "noext", "noext", "/a.b/", "", "/a.b/noext.exe", "/a.b/noext"},
      {"rel/x.tar.gz", "x.tar.gz", "x.tar", "rel/", ".gz", "rel/x.tar.exe", "rel/x.tar"},
      {"/dir/", "", "", "/dir/", "", "/dir/.exe", "/dir/"},
      {"plain", "plain", "plain", "", "", "plain.exe", "plain"},
      {"/d/trail.", "trail.", "trail", "/d/", ".", "/d/trail.exe", "/d/trail"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(GetImageFileName(r.path), r.name);
    EXPECT_EQ(GetImageFileTitle(r.path), r.title);
    EXPECT_EQ(GetFolderOfPath(r.path), r.folder);
    EXPECT_EQ(GetDriveOfPath(r.path), "");
    EXPECT_EQ(GetExtensionOfPath(r.path), r.ext);
    EXPECT_EQ(GetCompanionExePath(r.path), r.exe);
    EXPECT_EQ(GetPathNoExtension(r.path), r.no_ext);
  }
}

// Adding a separator never doubles an existing one. Removing takes exactly one: "/dir//" becomes
// "/dir/" and "/" becomes "". The empty string is unchanged both ways.
TEST(PathParts, TrailingSeparators) {
  struct Row {
    std::string in, added, removed;
  } rows[] = {
      {"", "", ""},
      {"/フォルダ表", "/フォルダ表/", "/フォルダ表"},
      {"/ソ", "/ソ/", "/ソ"},
      {"/dir/", "/dir/", "/dir"},
      {"/dir//", "/dir//", "/dir/"},
      {"/", "/", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    std::string a = r.in, b = r.in;
    AddTrailingBackslash(a);
    RemoveTrailingBackslash(b);
    EXPECT_EQ(a, r.added);
    EXPECT_EQ(b, r.removed);
  }
}

// The rows pin both functions for negatives too: -2.6 gives -2 from RoundToNearest and -1 from
// RoundUp, and -2.5 gives -2 and -1. A whole number such as 2.0 is not raised by RoundUp.
TEST(Numbers, RoundingTable) {
  struct Row {
    double x;
    int nearest, up;
  } rows[] = {
      {2.5, 3, 3},    {2.49, 2, 3},   {2.0, 2, 2}, {2.01, 2, 3},
      {-2.5, -2, -1}, {-2.6, -2, -1}, {0.0, 0, 0}, {0.5, 1, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.x);
    EXPECT_EQ(RoundToNearest(r.x), r.nearest);
    EXPECT_EQ(RoundUp(r.x), r.up);
  }
}

// SplitLines appends after what the vector already holds and splits only at CRLF. A final CRLF
// ends the last line without adding an empty one, and a lone "\n" or "\r" stays inside its line.
TEST(Text, SplitLinesTable) {
  struct Row {
    std::string text;
    std::vector<std::string> lines;
  } rows[] = {
      {"a\r\n\r\nb", {"a", "", "b"}}, {"a\r\n", {"a"}}, {"", {}}, {"\r\n", {""}}, {"a\nb\r", {"a\nb\r"}},
  };
  for (const Row& r : rows) {
    std::vector<std::string> got = {"kept"};
    SplitLines(got, r.text);
    std::vector<std::string> want = {"kept"};
    want.insert(want.end(), r.lines.begin(), r.lines.end());
    EXPECT_EQ(got, want);
  }
}

// Both functions return 1 or 0. A trailing '/' is accepted, and a symlink to a folder counts as a
// folder. The empty path is neither. A missing file's size is -1.
TEST(Folders, IsFolderAndFileExists) {
  ScratchDir dir;
  mkdir((dir / "sub表").c_str(), 0755);
  write_file(dir / "file", "x");
  symlink((dir / "sub表").c_str(), (dir / "link").c_str());
  struct Row {
    std::string path;
    int folder, file;
  } rows[] = {
      {dir / "sub表", 1, 0}, {dir / "sub表/", 1, 0}, {dir / "file", 0, 1}, {dir / "missing", 0, 0},
      {"/", 1, 0},           {dir / "link", 1, 0},   {"", 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(IsFolder(r.path), r.folder);
    EXPECT_EQ(FileExists(r.path), r.file);
  }
  EXPECT_EQ(GetFileByteSize(dir / "file"), 1);
  EXPECT_EQ(GetFileByteSize(dir / "missing"), -1);
}

// Programs started by the launcher lead their own session without a
// terminal; looking at a terminal's name must not make it theirs.
TEST(Folders, FileExistsDoesNotTakeATerminal) {
  // O_NOCTTY keeps the master from becoming the parent's controlling terminal.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string terminal = ptsname(master);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The new session has no controlling terminal, so opening a terminal without O_NOCTTY would
    // make it the session's terminal.
    if (setsid() < 0) _exit(3);
    if (FileExists(terminal) != 1) _exit(2);
    // /dev/tty only opens for a process that has a controlling terminal, so success means
    // FileExists took one.
    int tty = open("/dev/tty", O_RDONLY | O_NOCTTY);
    _exit(tty < 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the terminal became the process's controlling terminal";
}

// With a Top value in the store, that value with one trailing '/' is used. Without one, the folder
// comes from the program path: "/opt/fam/bin/sigilo" gives "/opt/fam/", while
// "/opt/fam/tools/sigilo" keeps "/opt/fam/tools/".
TEST(Folders, InstallFolder) {
  MemoryKeyStore empty, top, top_slash;
  top.tree.set("SOFTWARE\\Tovra\\Corvel\\7.0", "Top", RegValue::of_string("/opt/tovra"));
  top_slash.tree.set("software\\tovra\\corvel\\7.0", "TOP", RegValue::of_string("/opt/tovra/"));
  EXPECT_EQ(GetInstallFolder(top, "/usr/bin/sigilo"), "/opt/tovra/");
  EXPECT_EQ(GetInstallFolder(top_slash, "/usr/bin/sigilo"), "/opt/tovra/");
  EXPECT_EQ(GetInstallFolder(empty, "/opt/fam/bin/sigilo"), "/opt/fam/");
  EXPECT_EQ(GetInstallFolder(empty, "/opt/fam/tools/sigilo"), "/opt/fam/tools/");
}

// With home only, Documents is home plus '/'. A user-dirs file's documents line is used with $HOME
// expanded. With no folders at all, a "home" folder is made under the install folder and used.
TEST(Folders, UserFolders) {
  ScratchDir dir;
  UserFolders f;
  f.home = dir / "home";
  f.config_home = dir / "home/.config";
  f.data_home = dir / "home/.local/share";
  f.cache_home = dir / "home/.cache";
  mkdir(f.home.c_str(), 0755);
  EXPECT_EQ(GetMyDocumentsFolder(f, "/opt/x/"), f.home + "/");
  std::filesystem::create_directories(f.config_home);
  write_file(f.config_home + "/user-dirs.dirs", "# x\nXDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"\n");
  EXPECT_EQ(GetMyDocumentsFolder(f, "/opt/x/"), f.home + "/ドキュメント/");

  EXPECT_EQ(GetAppDataFolder(f, "/opt/x/"), f.data_home + "/");
  // The app-data folder is created owner-only.
  EXPECT_EQ(mode_of(f.data_home), 0700u);

  UserFolders none;
  std::string install = dir / "family";
  mkdir(install.c_str(), 0755);
  EXPECT_EQ(GetMyDocumentsFolder(none, install), install + "/home/");
  EXPECT_TRUE(std::filesystem::is_directory(install + "/home"));
}

// Both the temp folder and its parent are created as 0700 under cache_home.
TEST(Folders, PrivateTemporaryFolder) {
  ScratchDir dir;
  UserFolders f;
  f.cache_home = dir / "cache";
  std::string t = GetTempFolder(f);
  EXPECT_EQ(t, dir / "cache/Tovra/temp/");
  EXPECT_EQ(mode_of(dir / "cache/Tovra/temp"), 0700u);
  EXPECT_EQ(mode_of(dir / "cache/Tovra"), 0700u);
  chmod((dir / "cache/Tovra/temp").c_str(), 0777);
  // A loosened mode is narrowed back to 0700 on the next call.
  EXPECT_EQ(GetTempFolder(f), t);  // narrowed again
  EXPECT_EQ(mode_of(dir / "cache/Tovra/temp"), 0700u);

  // A symlink in its place is refused, whatever it points at.
  UserFolders g;
  g.cache_home = dir / "cache2";
  std::filesystem::create_directories(dir / "cache2/Tovra");
  mkdir((dir / "elsewhere").c_str(), 0700);
  symlink((dir / "elsewhere").c_str(), (dir / "cache2/Tovra/temp").c_str());
  EXPECT_EQ(GetTempFolder(g), "");
  // A folder of another user is refused (only testable as root).
  if (geteuid() == 0) {
    UserFolders h;
    h.cache_home = dir / "cache3";
    std::filesystem::create_directories(dir / "cache3/Tovra/temp");
    // Handing the folder to another user id needs root.
    ASSERT_EQ(chown((dir / "cache3/Tovra/temp").c_str(), 65534, 65534), 0);
    EXPECT_EQ(GetTempFolder(h), "");
  }
}

TEST(InstalledPrograms, MachineStoreLookUps) {
  MemoryKeyStore m;
  EXPECT_EQ(GetPageEditorExe(m), "");
  EXPECT_EQ(GetPhotoToolExe(m), "");
  m.tree.set("SOFTWARE\\Tovra\\Corvel\\6.0", "Top", RegValue::of_string("/opt/c6"));
  m.tree.set("SOFTWARE\\Tovra\\Corvel\\5.0", "Top", RegValue::of_string("/opt/c5"));
  m.tree.set("SOFTWARE\\Tovra\\Corvel\\7.0", "Top", RegValue::of_string(""));
  EXPECT_EQ(GetPageEditorFolder(m), "/opt/c6/");
  EXPECT_EQ(GetPageEditorExe(m), "/opt/c6/bin/crvpage");
  MemoryKeyStore five;
  five.tree.set("SOFTWARE\\Tovra\\Corvel\\5.0", "Top", RegValue::of_string("/opt/c5/"));
  EXPECT_EQ(GetPageEditorFolder(five), "");
  EXPECT_EQ(GetPageEditorFolder(five, true), "/opt/c5/");
  m.tree.set("SOFTWARE\\Tovra\\FTR\\3.0", "Install Directory", RegValue::of_string("/opt/ftr"));
  m.tree.set("SOFTWARE\\Tovra\\FTR\\2.0", "Install Directory", RegValue::of_string("/opt/old"));
  EXPECT_EQ(GetPhotoToolExe(m), "/opt/ftr/fotx");
  m.tree.set("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Netscape.exe", "",
             RegValue::of_string("/usr/bin/mybrowser"));
  // The browser is the key's default value. Without it, the result is find_program's answer for
  // "xdg-open".
  EXPECT_EQ(GetNetscapePath(m), "/usr/bin/mybrowser");
  MemoryKeyStore none;
  EXPECT_EQ(GetNetscapePath(none), find_program("xdg-open"));
}

// Source and target are compared as files, not names: the same path, a symlink, a hard link, "./"
// and "../" spellings all name src. Each must return 0, keep the data and show no prompt.
TEST(Files, CopyRefusesTwoNamesOfOneFile) {
  ScratchDir dir;
  std::string src = dir / "src.jpg";
  write_file(src, "precious data");
  symlink(src.c_str(), (dir / "sym.jpg").c_str());
  link(src.c_str(), (dir / "hard.jpg").c_str());
  RecordingPrompter p;
  const std::string same[] = {src, dir / "sym.jpg", dir / "hard.jpg", dir.path() + "/./src.jpg",
                              dir.path() + "/../" + GetImageFileName(dir.path()) + "/src.jpg"};
  for (const std::string& to : same) {
    SCOPED_TRACE(to);
    EXPECT_EQ(CopyFileBlocks(src, to, &p), 0);
    EXPECT_EQ(read_text(src), "precious data");
  }
  EXPECT_TRUE(p.prompts.empty());
}

// Success returns 1 and replaces an existing target. A missing source gets an exclamation prompt
// naming it, and an unwritable target gets a second prompt. The count of three entries shows that
// no temporary file remains.
TEST(Files, CopyWholeFileOrNothing) {
  ScratchDir dir;
  std::string data(1024, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + 7);
  write_file(dir / "a", data);
  write_file(dir / "old", "old content");
  RecordingPrompter p;
  EXPECT_EQ(CopyFileBlocks(dir / "a", dir / "b", &p), 1);
  EXPECT_EQ(read_text(dir / "b"), data);
  EXPECT_EQ(CopyFileBlocks(dir / "a", dir / "old", &p), 1);
  EXPECT_EQ(read_text(dir / "old"), data);
  EXPECT_TRUE(p.prompts.empty());

  // Missing source: a message, and no target made.
  EXPECT_EQ(CopyFileBlocks(dir / "missing", dir / "c", &p), 0);
  EXPECT_FALSE(exists_no_follow(dir / "c"));
  // Target cannot be written: a message, no partial file anywhere.
  EXPECT_EQ(CopyFileBlocks(dir / "a", dir / "no/such/folder/c", &p), 0);
  ASSERT_EQ(p.prompts.size(), 2u);
  EXPECT_NE(p.prompts[0].text.find("missing"), std::string::npos);
  EXPECT_EQ(p.prompts[0].icon, PromptIcon::exclamation);
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++entries;
  EXPECT_EQ(entries, 3);  // a, b, old
}

// The size of the process's address space, from /proc/self/status.
[[maybe_unused]] long long address_space_bytes() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmSize:", 0) == 0) return std::stoll(line.substr(7)) * 1024;
  return -1;
}

TEST(Files, CopyDoesNotHoldTheWholeFileInMemory) {
#if defined(__SANITIZE_ADDRESS__)
  // The address sanitizer reserves more address space than this limit allows.
  GTEST_SKIP() << "the address-space limit cannot be used with the address sanitizer";
#else
  ScratchDir dir;
  // A sparse file far larger than the memory the copy may use.
  const off_t size = 64LL << 20;
  int fd = open((dir / "big").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, "end", 3, size - 3), 3);
  close(fd);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    long long used = address_space_bytes();
    if (used <= 0) _exit(3);
    struct rlimit lim;
    // The limit is the current size plus 24 MiB, well under the file's size, so holding the whole
    // file in memory would fail.
    lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(used + (24LL << 20));
    if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(4);
    // The child must end here whatever happens, never return into the test runner.
    try {
      RecordingPrompter p;
      _exit(CopyFileBlocks(dir / "big", dir / "copy", &p) == 1 && p.prompts.empty() ? 0 : 1);
    } catch (...) {
      _exit(2);  // out of memory
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "the copy died (signal " << WTERMSIG(status) << ")";
  ASSERT_EQ(WEXITSTATUS(status), 0) << "1: the copy failed, 2: it ran out of memory";
  EXPECT_EQ(GetFileByteSize(dir / "copy"), static_cast<long long>(size));
  std::ifstream copy(dir / "copy", std::ios::binary);
  copy.seekg(size - 3);
  char tail[4] = {};
  copy.read(tail, 3);
  EXPECT_STREQ(tail, "end");
#endif
}

// A copy that fails half-way must leave the old target and leave no partial file.
TEST(Files, CopyFailingHalfWayLeavesTheOldTargetAndNoPartialFile) {
  ScratchDir dir;
  std::string data(200000, 'x');
  write_file(dir / "src", data);
  write_file(dir / "target", "old target");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    try {
      // Writes stop after 100,000 bytes: the copy fails half-way.
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit lim;
      lim.rlim_cur = lim.rlim_max = 100000;
      if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(4);
      RecordingPrompter p;
      int r = CopyFileBlocks(dir / "src", dir / "target", &p);
      // Exactly one prompt must name the target.
      bool told = p.prompts.size() == 1 && p.prompts[0].text.find(dir / "target") != std::string::npos;
      _exit(r == 0 && told ? 0 : 1);
    } catch (...) {
      _exit(2);
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the copy did not fail with a message naming the target";
  // The old target survives, so the copy went elsewhere first and only replaces the target on
  // success. The two entries show that its partial file was removed.
  EXPECT_EQ(read_text(dir / "target"), "old target");
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++entries;
  EXPECT_EQ(entries, 2);  // src, target
}

TEST(Files, AtomicWriteOfAFileWithALongName) {
  ScratchDir dir;
  // 84 three-byte characters: 252 bytes, within the file system's 255.
  std::string name;
  // A temporary name made by lengthening this name would pass the limit. Both the atomic write and
  // the copy must still succeed and leave only two entries.
  for (int i = 0; i < 84; ++i) name += "表";
  ASSERT_TRUE(write_file_atomic(dir / name, "data"));
  EXPECT_EQ(read_text(dir / name), "data");
  write_file(dir / "src", "copied");
  RecordingPrompter p;
  EXPECT_EQ(CopyFileBlocks(dir / "src", dir / name, &p), 1);
  EXPECT_EQ(read_text(dir / name), "copied");
  EXPECT_TRUE(p.prompts.empty());
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++entries;
  EXPECT_EQ(entries, 2);
}

// RenameFileSafe returns 0 and changes neither file when the target exists, and returns 1 on
// success.
TEST(Files, RenameNeverReplaces) {
  ScratchDir dir;
  write_file(dir / "from", "new");
  write_file(dir / "to", "existing");
  EXPECT_EQ(RenameFileSafe(dir / "from", dir / "to"), 0);
  EXPECT_EQ(read_text(dir / "to"), "existing");
  EXPECT_EQ(read_text(dir / "from"), "new");
  EXPECT_EQ(RenameFileSafe(dir / "from", dir / "fresh 表"), 1);
  EXPECT_EQ(read_text(dir / "fresh 表"), "new");
  EXPECT_FALSE(exists_no_follow(dir / "from"));
  // The fallback for file systems without the flag refuses the same way.
  write_file(dir / "x", "x");
  // rename_no_replace returns an errno value, here EEXIST.
  EXPECT_EQ(rename_no_replace(dir / "x", dir / "to"), EEXIST);
}

// The link-based rename returns 0 or an errno value. A failed row leaves no name behind, and on
// success the source name is gone.
TEST(Files, RenameByLinkNeverReplaces) {
  ScratchDir dir;
  write_file(dir / "from", "new");
  write_file(dir / "to", "existing");
  struct Row {
    std::string from, to;
    int result;
  } rows[] = {
      {dir / "from", dir / "to", EEXIST},
      {dir / "missing", dir / "fresh", ENOENT},
      {dir.path(), dir / "folder", EINVAL},
      {dir / "from", dir / "fresh 表", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.to);
    EXPECT_EQ(rename_no_replace_by_link(r.from, r.to), r.result);
  }
  EXPECT_EQ(read_text(dir / "to"), "existing");
  EXPECT_EQ(read_text(dir / "fresh 表"), "new");
  EXPECT_FALSE(exists_no_follow(dir / "from"));
  EXPECT_FALSE(exists_no_follow(dir / "fresh"));
  EXPECT_FALSE(exists_no_follow(dir / "folder"));
}

// A read-only file is removed. For a symlink only the link goes, and the target keeps its text and
// its 0444 mode, so the link was not followed. A folder is left alone, and a missing name is
// tolerated.
TEST(Files, DeleteFileForceNeverFollowsLinks) {
  ScratchDir dir;
  write_file(dir / "ro", "r");
  chmod((dir / "ro").c_str(), 0400);
  DeleteFileForce(dir / "ro");
  EXPECT_FALSE(exists_no_follow(dir / "ro"));

  write_file(dir / "target", "keep");
  chmod((dir / "target").c_str(), 0444);
  symlink((dir / "target").c_str(), (dir / "link").c_str());
  DeleteFileForce(dir / "link");
  EXPECT_FALSE(exists_no_follow(dir / "link"));
  EXPECT_EQ(read_text(dir / "target"), "keep");
  EXPECT_EQ(mode_of(dir / "target"), 0444u);

  mkdir((dir / "folder").c_str(), 0755);
  DeleteFileForce(dir / "folder");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
  DeleteFileForce(dir / "missing");
}

// The folder's files and the folder itself are removed, and a trailing '/' is accepted. A
// subfolder keeps the folder in place while symlink entries are removed without touching their
// targets. A symlinked folder, with or without '/', and a missing folder return 0.
TEST(Files, DeleteFolderFilesSafety) {
  ScratchDir dir;
  std::string f = dir / "VWM_TEMP";
  mkdir(f.c_str(), 0700);
  write_file(f + "/a.jpg", "a");
  write_file(f + "/b.htm", "b");
  EXPECT_EQ(DeleteFolderFiles(f + "/"), 1);
  EXPECT_FALSE(exists_no_follow(f));

  // Entries that are symlinks go; their targets stay. Subfolders stay.
  mkdir(f.c_str(), 0700);
  write_file(dir / "outside", "keep");
  symlink((dir / "outside").c_str(), (f + "/link").c_str());
  mkdir((f + "/sub").c_str(), 0700);
  EXPECT_EQ(DeleteFolderFiles(f), 1);
  EXPECT_FALSE(exists_no_follow(f + "/link"));
  EXPECT_EQ(read_text(dir / "outside"), "keep");
  EXPECT_TRUE(std::filesystem::is_directory(f + "/sub"));

  // A folder that is a symlink is refused.
  mkdir((dir / "real").c_str(), 0700);
  write_file(dir / "real/file", "keep");
  symlink((dir / "real").c_str(), (dir / "linked").c_str());
  EXPECT_EQ(DeleteFolderFiles(dir / "linked"), 0);
  EXPECT_EQ(DeleteFolderFiles(dir / "linked/"), 0);
  EXPECT_EQ(read_text(dir / "real/file"), "keep");
  EXPECT_EQ(DeleteFolderFiles(dir / "missing"), 0);

  // A folder of another user is refused (only testable as root).
  if (geteuid() == 0) {
    mkdir((dir / "theirs").c_str(), 0755);
    write_file(dir / "theirs/file", "keep");
    ASSERT_EQ(chown((dir / "theirs").c_str(), 65534, 65534), 0);
    EXPECT_EQ(DeleteFolderFiles(dir / "theirs"), 0);
    EXPECT_EQ(read_text(dir / "theirs/file"), "keep");
  }
}

// ListBmpFiles appends, after the existing entries, the sorted names of regular files ending in
// "bmp" in any case. "xbmp" counts even without a dot, while "z.bmp.txt" and the folder do not. An
// empty folder returns 1 with nothing added. A missing or over-long path returns 0 and leaves the
// vector as it was.
TEST(Files, ListFilesByExtSortedAndFiltered) {
  ScratchDir dir;
  for (const char* n : {"c.BMP", "a.bmp", "b.jpg", "xbmp", "画像表.bmp", "z.bmp.txt"})
    write_file(dir / n, "x");
  mkdir((dir / "folder.bmp").c_str(), 0755);
  std::vector<std::string> names = {"kept"};
  EXPECT_EQ(ListBmpFiles(names, dir.path()), 1);
  EXPECT_EQ(names, (std::vector<std::string>{"kept", "a.bmp", "c.BMP", "xbmp", "画像表.bmp"}));
  std::vector<std::string> empty_names;
  mkdir((dir / "empty").c_str(), 0755);
  EXPECT_EQ(ListFilesByExt(empty_names, dir / "empty", "qzt"), 1);
  EXPECT_TRUE(empty_names.empty());
  std::vector<std::string> untouched = {"x"};
  EXPECT_EQ(ListFilesByExt(untouched, dir / "missing", "bmp"), 0);
  EXPECT_EQ(ListFilesByExt(untouched, std::string(5000, 'a'), "bmp"), 0);
  EXPECT_EQ(untouched, std::vector<std::string>{"x"});
}

// Both calls return the launcher's result. An empty path returns 0 without reaching the launcher,
// so only two calls are recorded. Setting result to 0 makes ShellOpenFile report failure.
TEST(ProgramStart, GoesThroughTheLauncher) {
  RecordingLauncher l;
  EXPECT_EQ(StartProgram(l, "/opt/f/bin/crvpage", {"-i", "/tmp/a b.htm", "-t"}), 1);
  EXPECT_EQ(ShellOpenFile(l, "/x/support.htm"), 1);
  EXPECT_EQ(ShellOpenFile(l, ""), 0);
  ASSERT_EQ(l.calls.size(), 2u);
  EXPECT_FALSE(l.calls[0].is_open);
  EXPECT_EQ(l.calls[0].args, (std::vector<std::string>{"-i", "/tmp/a b.htm", "-t"}));
  EXPECT_TRUE(l.calls[1].is_open);
  l.result = 0;
  EXPECT_EQ(ShellOpenFile(l, "/x/support.htm"), 0);
}

}  // namespace
