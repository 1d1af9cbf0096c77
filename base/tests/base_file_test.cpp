// base_file_test.cpp - the file module: capped reads, atomic replacement,
// write-new and the no-replace rename, on files made in a scratch folder.
#include "base_file.h"

#include "file_io.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using suite_test::list_folder;
using suite_test::read_text;
using suite_test::ScratchDir;
using suite_test::write_file;

mode_t mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::string folder_of(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

bool is_link(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The mode open gives a new file asked for 0666: the oracle for "0666 less
// the creation mask" without touching the mask.
mode_t fresh_mode(const ScratchDir& dir) {
  const std::string probe = dir / "probe";
  int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  EXPECT_GE(fd, 0);
  close(fd);
  mode_t m = mode_of(probe);
  unlink(probe.c_str());
  return m;
}

std::string read_all(const std::string& path, uint64_t offset, size_t cap, int* rc) {
  base_bytes b;
  *rc = base_read_file(path.c_str(), offset, cap, &b);
  if (*rc != BASE_READ_OK) {
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.size, 0u);
    return {};
  }
  EXPECT_EQ(b.data[b.size], 0) << "no zero byte behind the data";
  std::string s(reinterpret_cast<const char*>(b.data), b.size);
  base_free_bytes(&b);
  EXPECT_EQ(b.data, nullptr);
  return s;
}

// ---------------------------------------------------------------- reads

TEST(BaseRead, CappedReadsOfRegularFilesOnly) {
  ScratchDir dir;
  ASSERT_TRUE(write_file(dir / "ten", "0123456789"));
  ASSERT_TRUE(write_file(dir / "empty", ""));
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
  ASSERT_EQ(symlink("ten", (dir / "link").c_str()), 0);
  ASSERT_EQ(symlink("missing", (dir / "dangling").c_str()), 0);
  struct Row {
    std::string name;
    uint64_t offset;
    size_t cap;
    int want;
    std::string data;
  };
  const Row rows[] = {
      {"ten", 0, 10, BASE_READ_OK, "0123456789"},
      {"ten", 0, 1000, BASE_READ_OK, "0123456789"},
      {"ten", 4, 6, BASE_READ_OK, "456789"},
      {"ten", 9, 1, BASE_READ_OK, "9"},
      {"ten", 0, 9, BASE_READ_TOO_BIG, ""},
      {"ten", 4, 5, BASE_READ_TOO_BIG, ""},
      {"ten", 10, 10, BASE_READ_NONE, ""},  // offset at the end
      {"ten", 11, 10, BASE_READ_NONE, ""},  // offset past the end
      {"ten", uint64_t(1) << 62, 10, BASE_READ_NONE, ""},
      {"empty", 0, 10, BASE_READ_NONE, ""},
      {"link", 2, 10, BASE_READ_OK, "23456789"},
      {"fifo", 0, 10, BASE_READ_NOT_FILE, ""},  // refused, never waited on
      {"folder", 0, 10, BASE_READ_NOT_FILE, ""},
      {"missing", 0, 10, BASE_READ_UNREADABLE, ""},
      {"dangling", 0, 10, BASE_READ_UNREADABLE, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name + " at " + std::to_string(r.offset) + " cap " + std::to_string(r.cap));
    int rc = -1;
    EXPECT_EQ(read_all(dir / r.name, r.offset, r.cap, &rc), r.data);
    EXPECT_EQ(rc, r.want);
  }
  int rc = -1;
  read_all("/dev/null", 0, 10, &rc);
  EXPECT_EQ(rc, BASE_READ_NOT_FILE);
  read_all("", 0, 10, &rc);
  EXPECT_EQ(rc, BASE_READ_UNREADABLE);
  errno = 0;
  read_all(dir / "missing", 0, 10, &rc);
  EXPECT_EQ(errno, ENOENT) << "a caller tells a missing file by errno";
}

TEST(BaseRead, CallersBufferGetsExactlyTheCount) {
  ScratchDir dir;
  ASSERT_TRUE(write_file(dir / "ten", "0123456789"));
  struct Ctx {
    size_t asked = 0;
    bool give = true;
    uint8_t buf[16] = {};
  };
  auto alloc = [](void* c, size_t n) -> uint8_t* {
    Ctx* ctx = static_cast<Ctx*>(c);
    ctx->asked = n;
    return ctx->give ? ctx->buf : nullptr;
  };
  Ctx ctx;
  size_t len = 99;
  EXPECT_EQ(base_read_file_to((dir / "ten").c_str(), 3, 16, alloc, &ctx, &len), BASE_READ_OK);
  EXPECT_EQ(ctx.asked, 7u);
  EXPECT_EQ(len, 7u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ctx.buf), len), "3456789");

  Ctx refuse;
  refuse.give = false;
  EXPECT_EQ(base_read_file_to((dir / "ten").c_str(), 0, 16, alloc, &refuse, &len), BASE_READ_NOMEM);
  EXPECT_EQ(len, 0u);
  Ctx unused;
  EXPECT_EQ(base_read_file_to((dir / "ten").c_str(), 0, 5, alloc, &unused, &len), BASE_READ_TOO_BIG);
  EXPECT_EQ(unused.asked, 0u) << "nothing is allocated for a refused file";
}

TEST(BaseRead, HeadReadsWhatIsThere) {
  ScratchDir dir;
  ASSERT_TRUE(write_file(dir / "ten", "0123456789"));
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Row {
    std::string name;
    uint64_t offset;
    size_t n;
    int want;
    std::string data;
  };
  const Row rows[] = {
      {"ten", 0, 4, BASE_READ_OK, "0123"},
      {"ten", 6, 8, BASE_READ_OK, "6789"},  // fewer at the end
      {"ten", 10, 8, BASE_READ_OK, ""},
      {"ten", 50, 8, BASE_READ_OK, ""},
      {"fifo", 0, 8, BASE_READ_NOT_FILE, ""},
      {".", 0, 8, BASE_READ_NOT_FILE, ""},
      {"missing", 0, 8, BASE_READ_UNREADABLE, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name + " at " + std::to_string(r.offset));
    char buf[16];
    size_t got = 99;
    EXPECT_EQ(base_read_head((dir / r.name).c_str(), r.offset, buf, r.n, &got), r.want);
    EXPECT_EQ(std::string(buf, got), r.data);
  }
}

TEST(BaseRead, OpenGivesRegularFilesOnlyInBlockingMode) {
  ScratchDir dir;
  ASSERT_TRUE(write_file(dir / "ten", "0123456789"));
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Row {
    std::string name;
    int want;
    int err;  // errno on a failure, 0: not checked
  };
  const Row rows[] = {
      {"ten", BASE_READ_OK, 0},
      {"fifo", BASE_READ_NOT_FILE, 0},  // never waited on
      {".", BASE_READ_NOT_FILE, EISDIR},
      {"missing", BASE_READ_UNREADABLE, ENOENT},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    int fd = 99;
    errno = 0;
    EXPECT_EQ(base_open_read((dir / r.name).c_str(), &fd), r.want);
    if (r.want != BASE_READ_OK) {
      EXPECT_EQ(fd, -1);
      if (r.err) EXPECT_EQ(errno, r.err);
      continue;
    }
    ASSERT_GE(fd, 0);
    const int flags = fcntl(fd, F_GETFL);
    EXPECT_EQ(flags & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    char buf[4];
    EXPECT_EQ(read(fd, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    close(fd);
  }
}

// ---------------------------------------------------------------- replace

TEST(BaseReplace, ModeKeptWithoutSetIdBits) {
  ScratchDir dir;
  struct Row {
    mode_t before;
    int asked;
    mode_t after;
  };
  const Row rows[] = {
      {0644, BASE_MODE_KEEP, 0644},
      {0640, BASE_MODE_KEEP, 0640},
      {0604, BASE_MODE_KEEP, 0604},
      {04755, BASE_MODE_KEEP, 0755},
      {02750, BASE_MODE_KEEP, 0750},
      {06711, BASE_MODE_KEEP, 0711},
      {0644, 0600, 0600},
      {04755, 0640, 0640},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.before) + " asked " + std::to_string(r.asked));
    const std::string f = dir / "f";
    ASSERT_TRUE(write_file(f, "old contents"));
    ASSERT_EQ(chmod(f.c_str(), r.before), 0);
    ASSERT_EQ(mode_of(f), r.before);
    EXPECT_EQ(base_replace_file(f.c_str(), "new", 3, r.asked), BASE_WRITE_OK);
    EXPECT_EQ(read_text(f), "new");
    EXPECT_EQ(mode_of(f), r.after);
    EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{"f"});
  }
  // A new file: 0666 less the creation mask, or exactly the mode asked for.
  const mode_t fresh = fresh_mode(dir);
  EXPECT_EQ(base_replace_file((dir / "new").c_str(), "x", 1, BASE_MODE_KEEP), BASE_WRITE_OK);
  EXPECT_EQ(mode_of(dir / "new"), fresh);
  EXPECT_EQ(base_replace_file((dir / "private").c_str(), "x", 1, 0600), BASE_WRITE_OK);
  EXPECT_EQ(mode_of(dir / "private"), 0600u);
  EXPECT_EQ(base_replace_file((dir / "empty").c_str(), "", 0, BASE_MODE_KEEP), BASE_WRITE_OK);
  EXPECT_EQ(read_text(dir / "empty"), "");
}

TEST(BaseReplace, SymbolicLinkAtTheNameIsNeverWrittenThrough) {
  ScratchDir dir;
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0700), 0);
  ASSERT_TRUE(write_file(dir / "sub/real", "old"));
  struct Row {
    std::string link, points_to;
  };
  const Row rows[] = {
      {"relative", "sub/real"}, {"absolute", dir / "sub/real"},
      {"chain", "relative"},  // a link to a link
      {"sub/inner", "real"},  // relative to the link's own folder
      {"dangling", "sub/made"}, {"loop1", "loop2"},
      {"loop2", "loop1"},
  };
  for (const Row& r : rows) ASSERT_EQ(symlink(r.points_to.c_str(), (dir / r.link).c_str()), 0);
  auto fill = [](void*, int fd) { return base_write_all(fd, "new", 3); };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.link);
    const std::string link = dir / r.link;
    EXPECT_EQ(base_replace_file(link.c_str(), "new", 3, BASE_MODE_KEEP), BASE_WRITE_LINK);
    EXPECT_EQ(base_replace_file_with(link.c_str(), BASE_MODE_KEEP, fill, nullptr), BASE_WRITE_LINK);
    EXPECT_EQ(base_write_output_with(link.c_str(), BASE_MODE_KEEP, fill, nullptr), BASE_WRITE_LINK);
    char tmp[PATH_MAX];
    ASSERT_EQ(base_make_temp_file(link.c_str(), tmp, sizeof tmp), BASE_WRITE_OK);
    EXPECT_EQ(folder_of(tmp), folder_of(link));  // beside the link, not beside what it names
    EXPECT_EQ(base_replace_with_temp(tmp, link.c_str(), BASE_MODE_KEEP), BASE_WRITE_LINK);
    struct stat st;
    EXPECT_NE(lstat(tmp, &st), 0);  // the temporary file is gone
    EXPECT_TRUE(is_link(link));
    char to[PATH_MAX];
    const ssize_t n = readlink(link.c_str(), to, sizeof to);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(to, size_t(n)), r.points_to);
  }
  EXPECT_EQ(read_text(dir / "sub/real"), "old");
  EXPECT_EQ(list_folder(dir / "sub"), (std::vector<std::string>{"inner", "real"}));
  EXPECT_EQ(list_folder(dir.path()),
            (std::vector<std::string>{"absolute", "chain", "dangling", "loop1", "loop2", "relative", "sub"}));
  EXPECT_STRNE(base_write_result_text(BASE_WRITE_LINK), "");
}

TEST(BaseReplace, RefusedTargetsStayAsTheyWere) {
  ScratchDir dir;
  ASSERT_TRUE(write_file(dir / "ro", "read-only"));
  ASSERT_EQ(chmod((dir / "ro").c_str(), 0444), 0);
  ASSERT_TRUE(write_file(dir / "ro-owner", "owner may not write"));
  ASSERT_EQ(chmod((dir / "ro-owner").c_str(), 0466), 0);
  ASSERT_EQ(symlink("ro", (dir / "to-ro").c_str()), 0);
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Row {
    std::string name;
    int want;
  };
  const Row rows[] = {
      {"ro", BASE_WRITE_READ_ONLY},
      {"ro-owner", BASE_WRITE_READ_ONLY},
      {"to-ro", BASE_WRITE_LINK},
      {"folder", BASE_WRITE_NOT_FILE},
      {"folder/", BASE_WRITE_NOT_FILE},
      {"fifo", BASE_WRITE_NOT_FILE},
      {"no-such-folder/f", BASE_WRITE_CANNOT_CREATE},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(base_replace_file((dir / r.name).c_str(), "new", 3, BASE_MODE_KEEP), r.want);
  }
  EXPECT_EQ(base_replace_file("", "new", 3, BASE_MODE_KEEP), BASE_WRITE_CANNOT_CREATE);
  EXPECT_EQ(read_text(dir / "ro"), "read-only");
  EXPECT_EQ(mode_of(dir / "ro"), 0444u);
  EXPECT_EQ(read_text(dir / "ro-owner"), "owner may not write");
  EXPECT_EQ(list_folder(dir.path()), (std::vector<std::string>{"fifo", "folder", "ro", "ro-owner", "to-ro"}));
}

TEST(BaseReplace, FailureLeavesTheOldFileAndNoTemporaryFile) {
  ScratchDir dir;
  ASSERT_TRUE(write_file(dir / "keep", "old"));
  struct Ctx {
    int calls = 0;
  } ctx;
  auto failing = [](void* c, int fd) {
    ++static_cast<Ctx*>(c)->calls;
    if (write(fd, "partial", 7) != 7) return false;
    errno = ENOSPC;
    return false;
  };
  EXPECT_EQ(base_replace_file_with((dir / "keep").c_str(), BASE_MODE_KEEP, failing, &ctx), BASE_WRITE_FAILED);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(base_replace_file_with((dir / "new").c_str(), BASE_MODE_KEEP, failing, &ctx), BASE_WRITE_FAILED);
  EXPECT_EQ(ctx.calls, 2);
  EXPECT_EQ(read_text(dir / "keep"), "old");
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{"keep"});
}

TEST(BaseReplace, TemporaryFileIsHiddenBoundedAndClosedOnExec) {
  struct Seen {
    std::string folder;
    std::vector<std::string> names;
    int fd_flags = 0;
  };
  auto look = [](void* c, int fd) {
    Seen* s = static_cast<Seen*>(c);
    for (const auto& e : std::filesystem::directory_iterator(s->folder))
      s->names.push_back(e.path().filename().string());
    s->fd_flags = fcntl(fd, F_GETFD);
    return write(fd, "ok", 2) == 2;
  };
  const std::string long_name(250, 'n');
  for (const std::string& name : {std::string("short.jpg"), long_name}) {
    SCOPED_TRACE(name.size());
    ScratchDir dir;
    Seen seen{dir.path(), {}, 0};
    ASSERT_EQ(base_replace_file_with((dir / name).c_str(), BASE_MODE_KEEP, look, &seen), BASE_WRITE_OK);
    ASSERT_EQ(seen.names.size(), 1u);
    const std::string tmp = seen.names[0];
    EXPECT_EQ(tmp[0], '.');
    EXPECT_LE(tmp.size(), 1 + BASE_TEMP_NAME_KEEP + 2 + 6);
    EXPECT_EQ(tmp.compare(1, std::min(name.size(), BASE_TEMP_NAME_KEEP), name, 0,
                          std::min(name.size(), BASE_TEMP_NAME_KEEP)),
              0);
    EXPECT_TRUE(seen.fd_flags & FD_CLOEXEC);
    EXPECT_EQ(read_text(dir / name), "ok");
    EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{name});
  }
}

// ---------------------------------------------------------------- write-new

TEST(BaseWriteNew, NeverReplacesAnExistingName) {
  ScratchDir dir;
  ASSERT_TRUE(write_file(dir / "taken", "old"));
  ASSERT_EQ(symlink("missing", (dir / "dangling").c_str()), 0);
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
  struct Row {
    std::string name;
    int want;
  };
  const Row rows[] = {
      {"taken", BASE_WRITE_EXISTS},  {"dangling", BASE_WRITE_EXISTS},
      {"folder", BASE_WRITE_EXISTS}, {"no-such-folder/f", BASE_WRITE_CANNOT_CREATE},
      {"fresh", BASE_WRITE_OK},      {"fresh", BASE_WRITE_EXISTS},  // the second time it is taken
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(base_write_new_file((dir / r.name).c_str(), "new", 3), r.want);
  }
  EXPECT_EQ(read_text(dir / "taken"), "old");
  EXPECT_EQ(read_text(dir / "fresh"), "new");
  EXPECT_TRUE(is_link(dir / "dangling"));
  EXPECT_EQ(mode_of(dir / "fresh"), fresh_mode(dir));
  EXPECT_EQ(list_folder(dir.path()), (std::vector<std::string>{"dangling", "folder", "fresh", "taken"}));
}

TEST(BaseWriteNew, RenameNoReplaceBothWays) {
  using rename_fn = int (*)(const char*, const char*);
  for (rename_fn fn : {base_rename_no_replace, base_rename_no_replace_by_link}) {
    ScratchDir dir;
    ASSERT_TRUE(write_file(dir / "from", "moving"));
    ASSERT_TRUE(write_file(dir / "to", "existing"));
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
    EXPECT_EQ(fn((dir / "from").c_str(), (dir / "to").c_str()), EEXIST);
    EXPECT_EQ(fn((dir / "missing").c_str(), (dir / "x").c_str()), ENOENT);
    EXPECT_EQ(fn((dir / "from").c_str(), (dir / "moved").c_str()), 0);
    EXPECT_EQ(read_text(dir / "to"), "existing");
    EXPECT_EQ(read_text(dir / "moved"), "moving");
    EXPECT_EQ(list_folder(dir.path()), (std::vector<std::string>{"folder", "moved", "to"}));
  }
}

}  // namespace

namespace {

// Sets a file's (or link's) modification time to `age` seconds ago.
void age_by(const std::string& path, time_t age) {
  struct timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= age;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

}  // namespace

// Temporary files of the rule's own pattern that a killed writer left
// behind are removed by the next write into their folder once they are a
// day old; anything else stays.
TEST(BaseReplace, StaleTemporaryFilesOfTheRuleGoAtTheNextWrite) {
  struct Row {
    const char* name;
    time_t age;
    bool kind_file;  // false: a folder
    bool gone;
  } rows[] = {
      {".out.jpg.~Ab3xZ9", 2 * 86400, true, true},
      {".identity.~qwerty", 86400 + 600, true, true},
      {".a-very-long-name-of-thirty-two-b.~ZZZZZZ", 3 * 86400, true, true},
      {".out.jpg.~Fresh1", 3600, true, false},      // a writer may still be at work
      {".out.jpg.~short", 2 * 86400, true, false},  // not six letters
      {".out.jpg.~toolong1", 2 * 86400, true, false},
      {"out.jpg.~Ab3xZ9", 2 * 86400, true, false},   // not hidden
      {".out.jpg.~Ab-xZ9", 2 * 86400, true, false},  // not a letter of the rule
      {".dir.~Ab3xZ9", 2 * 86400, false, false},     // a folder
      {"photo.jpg", 2 * 86400, true, false},
  };
  for (int how = 0; how < 2; ++how) {
    SCOPED_TRACE(how == 0 ? "replace" : "write-new");
    ScratchDir dir;
    for (const Row& r : rows) {
      const std::string p = dir / r.name;
      if (r.kind_file)
        ASSERT_TRUE(write_file(p, "left"));
      else
        ASSERT_EQ(mkdir(p.c_str(), 0700), 0);
      age_by(p, r.age);
    }
    // A link of the pattern to a file elsewhere: neither it nor its
    // file is touched.
    ScratchDir other;
    ASSERT_TRUE(write_file(other / "kept", "kept"));
    ASSERT_EQ(symlink((other / "kept").c_str(), (dir / ".link.~Ab3xZ9").c_str()), 0);
    age_by(dir / ".link.~Ab3xZ9", 2 * 86400);

    const std::string target = dir / "new.txt";
    if (how == 0)
      ASSERT_EQ(base_replace_file(target.c_str(), "x", 1, BASE_MODE_KEEP), BASE_WRITE_OK);
    else
      ASSERT_EQ(base_write_new_file(target.c_str(), "x", 1), BASE_WRITE_OK);
    for (const Row& r : rows) {
      struct stat st;
      EXPECT_EQ(lstat((dir / r.name).c_str(), &st) != 0, r.gone) << r.name;
    }
    EXPECT_TRUE(is_link(dir / ".link.~Ab3xZ9"));
    EXPECT_EQ(read_text(other / "kept"), "kept");
  }
}

// ---------------------------------------------------------------- outputs and scratch files

TEST(BaseOutput, DevicesWrittenInPlaceFilesByTheRule) {
  ScratchDir dir;
  ASSERT_TRUE(write_file(dir / "old", "old"));
  ASSERT_EQ(symlink("/dev/null", (dir / "to-null").c_str()), 0);
  struct Row {
    std::string path;
    int want;
    std::string after;  // the file's content afterwards ("-": not a file)
  };
  const Row rows[] = {
      {dir / "new", BASE_WRITE_OK, "bytes"},
      {dir / "old", BASE_WRITE_OK, "bytes"},
      {"/dev/null", BASE_WRITE_OK, "-"},
      {dir / "to-null", BASE_WRITE_OK, "-"},  // a device through a link, as a shell writes it
      {dir.path(), BASE_WRITE_NOT_FILE, "-"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(base_write_output_with(
                  r.path.c_str(), BASE_MODE_KEEP,
                  [](void*, int fd) { return base_write_all(fd, "bytes", 5); }, nullptr),
              r.want);
    if (r.after != "-") EXPECT_EQ(read_text(r.path), r.after);
  }
  EXPECT_STRNE(base_write_result_text(BASE_WRITE_NOT_FILE), "");
  EXPECT_STREQ(base_write_result_text(BASE_WRITE_OK), "");
}

TEST(BaseScratch, NewPrivateFilesOfTheirOwn) {
  ScratchDir dir;
  char a[PATH_MAX], b[PATH_MAX];
  const int fa = base_make_scratch_file(dir.path().c_str(), "pre", a, sizeof a);
  const int fb = base_make_scratch_file((dir.path() + "/").c_str(), "pre", b, sizeof b);
  ASSERT_GE(fa, 0);
  ASSERT_GE(fb, 0);
  close(fa);
  close(fb);
  EXPECT_STRNE(a, b);
  for (const char* p : {a, b}) {
    SCOPED_TRACE(p);
    struct stat st;
    ASSERT_EQ(lstat(p, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::string(p).rfind(dir / "pre", 0), 0u);
    EXPECT_EQ(std::strlen(p), (dir / "pre").size() + 6);
  }
  char small[8];
  errno = 0;
  EXPECT_EQ(base_make_scratch_file(dir.path().c_str(), "pre", small, sizeof small), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_EQ(base_make_scratch_file((dir / "missing").c_str(), "pre", a, sizeof a), -1);
  EXPECT_EQ(errno, ENOENT);
}

namespace {

// Two temporary files of the rule for a pair of targets, holding `a` and
// `b`.
void make_pair_temps(const std::string& t1, const std::string& t2, const std::string& a, const std::string& b,
                     std::string& tmp1, std::string& tmp2) {
  char p[PATH_MAX];
  ASSERT_EQ(base_make_temp_file(t1.c_str(), p, sizeof p), BASE_WRITE_OK);
  tmp1 = p;
  ASSERT_EQ(base_make_temp_file(t2.c_str(), p, sizeof p), BASE_WRITE_OK);
  tmp2 = p;
  ASSERT_TRUE(write_file(tmp1, a));
  ASSERT_TRUE(write_file(tmp2, b));
}

}  // namespace

TEST(BasePair, BothNamesMoveOrNeither) {
  struct Row {
    const char* name;
    std::function<void(const std::string& dir)> make;  // what lies at p.jpg / p.exe
    int result, failed;
  };
  const Row rows[] = {
      {"both new", [](const std::string&) {}, BASE_WRITE_OK, 0},
      {"both replaced",
       [](const std::string& d) {
         write_file(d + "/p.jpg", "old picture");
         write_file(d + "/p.exe", "old program");
       },
       BASE_WRITE_OK, 0},
      {"link to a file elsewhere at the second",
       [](const std::string& d) {
         write_file(d + "/p.jpg", "old picture");
         symlink((d + "/else/target").c_str(), (d + "/p.exe").c_str());
       },
       BASE_WRITE_LINK, 2},
      {"dangling link at the second",
       [](const std::string& d) { symlink((d + "/else/none").c_str(), (d + "/p.exe").c_str()); },
       BASE_WRITE_LINK, 2},
      {"link at the first",
       [](const std::string& d) {
         symlink((d + "/else/target").c_str(), (d + "/p.jpg").c_str());
         write_file(d + "/p.exe", "old program");
       },
       BASE_WRITE_LINK, 1},
      {"folder at the second", [](const std::string& d) { mkdir((d + "/p.exe").c_str(), 0700); },
       BASE_WRITE_NOT_FILE, 2},
      {"FIFO at the second",
       [](const std::string& d) {
         write_file(d + "/p.jpg", "old picture");
         mkfifo((d + "/p.exe").c_str(), 0600);
       },
       BASE_WRITE_NOT_FILE, 2},
      {"read-only second",
       [](const std::string& d) {
         write_file(d + "/p.exe", "old program");
         chmod((d + "/p.exe").c_str(), 0444);
       },
       BASE_WRITE_READ_ONLY, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ScratchDir dir;
    ASSERT_EQ(mkdir((dir / "else").c_str(), 0700), 0);
    ASSERT_TRUE(write_file(dir / "else/target", "elsewhere"));
    r.make(dir.path());
    const std::string jpg = dir / "p.jpg", exe = dir / "p.exe";
    // What lies at each name before (a link's own target text for links).
    auto state = [](const std::string& path) {
      struct stat st {};
      if (lstat(path.c_str(), &st) != 0) return std::string("none");
      if (S_ISLNK(st.st_mode)) {
        char to[PATH_MAX];
        ssize_t n = readlink(path.c_str(), to, sizeof to);
        return "link " + std::string(to, n > 0 ? size_t(n) : 0);
      }
      if (!S_ISREG(st.st_mode)) return std::string("other");
      return "file " + read_text(path);
    };
    const std::string before_jpg = state(jpg), before_exe = state(exe);
    std::string tmp1, tmp2;
    make_pair_temps(jpg, exe, "new picture", "new program", tmp1, tmp2);
    int failed = -1;
    EXPECT_EQ(base_replace_pair(tmp1.c_str(), jpg.c_str(), BASE_MODE_KEEP, tmp2.c_str(), exe.c_str(), 0755,
                                &failed),
              r.result);
    EXPECT_EQ(failed, r.failed);
    if (r.result == BASE_WRITE_OK) {
      EXPECT_EQ(read_text(jpg), "new picture");
      EXPECT_EQ(read_text(exe), "new program");
      EXPECT_EQ(mode_of(exe), 0755u);
    } else {
      EXPECT_EQ(state(jpg), before_jpg);
      EXPECT_EQ(state(exe), before_exe);
    }
    EXPECT_EQ(read_text(dir / "else/target"), "elsewhere");
    EXPECT_EQ(list_folder(dir / "else"), std::vector<std::string>{"target"});
    // No temporary file and no kept old file is left behind.
    for (const std::string& name : list_folder(dir.path()))
      EXPECT_TRUE(name == "p.jpg" || name == "p.exe" || name == "else") << name;
  }
}

// Two writers of one pair of names at once, many times: the folder always
// holds one writer's picture beside the same writer's program.
TEST(BasePair, OverlappingWritersNeverMixTheirPairs) {
  ScratchDir dir;
  const std::string jpg = dir / "p.jpg", exe = dir / "p.exe";
  constexpr int kRounds = 200;
  pid_t kids[2];
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  for (int k = 0; k < 2; ++k) {
    kids[k] = fork();
    ASSERT_GE(kids[k], 0);
    if (kids[k] == 0) {
      close(go[1]);
      char c;
      if (read(go[0], &c, 1) != 1) _exit(3);
      for (int i = 0; i < kRounds; ++i) {
        const std::string mark = std::to_string(k) + "." + std::to_string(i);
        char t1[PATH_MAX], t2[PATH_MAX];
        if (base_make_temp_file(jpg.c_str(), t1, sizeof t1) != BASE_WRITE_OK ||
            base_make_temp_file(exe.c_str(), t2, sizeof t2) != BASE_WRITE_OK ||
            base_replace_file(t1, mark.data(), mark.size(), BASE_MODE_KEEP) != BASE_WRITE_OK ||
            base_replace_file(t2, mark.data(), mark.size(), BASE_MODE_KEEP) != BASE_WRITE_OK ||
            base_replace_pair(t1, jpg.c_str(), BASE_MODE_KEEP, t2, exe.c_str(), BASE_MODE_KEEP, nullptr) !=
                BASE_WRITE_OK)
          _exit(2);
        // Between two of its own pairs each writer looks: the lock keeps
        // readers that take it from seeing half a pair.
        int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        flock(fd, LOCK_EX);
        bool same = read_text(jpg) == read_text(exe);
        close(fd);
        if (!same) _exit(1);
      }
      _exit(0);
    }
  }
  close(go[0]);
  ASSERT_EQ(write(go[1], "gg", 2), 2);
  close(go[1]);
  for (pid_t kid : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(kid, &status, 0), kid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(read_text(jpg), read_text(exe));
  EXPECT_EQ(list_folder(dir.path()), (std::vector<std::string>{"p.exe", "p.jpg"}));
}
