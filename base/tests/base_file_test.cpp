// base_file_test.cpp - the file module: capped reads, atomic replacement,
// write-new and the no-replace rename, on files made in a scratch folder.
#include "base_file.h"

#include "fault_shim.h"
#include "file_io.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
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

// The mask 07777 keeps the set-id and sticky bits along with the permissions, so dropped set-id
// bits show. stat follows links.
mode_t mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The folder part keeps its trailing slash. A name with no slash gives an empty string, since npos
// + 1 wraps to 0.
std::string folder_of(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// lstat looks at the name itself, without following a link.
bool is_link(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The mode open gives a new file asked for 0666: the oracle for "0666 less
// the creation mask" without touching the mask.
mode_t fresh_mode(const ScratchDir& dir) {
  const std::string probe = dir / "probe";
  // O_EXCL makes the probe a brand-new file, so its mode is what creation alone gives. The probe
  // is removed afterwards.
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
  // On any failure the read hands back no buffer: data is null and size is 0.
  if (*rc != BASE_READ_OK) {
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.size, 0u);
    return {};
  }
  // Reading one byte past size relies on the read leaving a zero terminator there, which this line
  // checks.
  EXPECT_EQ(b.data[b.size], 0) << "no zero byte behind the data";
  std::string s(reinterpret_cast<const char*>(b.data), b.size);
  base_free_bytes(&b);
  // Freeing resets the pointer, so a second free does nothing.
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
  // The cap bounds the bytes from the offset to the end. With an offset of 4, 6 bytes remain, so a
  // cap of 6 passes and a cap of 5 is too big. An offset at or past the end, even 2^62, or an
  // empty file reads as NONE. Links are followed for reads.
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
  // /dev/null is a device, not a regular file. An empty path cannot be opened at all.
  read_all("/dev/null", 0, 10, &rc);
  EXPECT_EQ(rc, BASE_READ_NOT_FILE);
  read_all("", 0, 10, &rc);
  EXPECT_EQ(rc, BASE_READ_UNREADABLE);
  // errno is cleared first, so ENOENT can only come from this read.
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
  // From offset 3 of a 10-byte file, the allocator is asked for exactly 7 bytes, with no
  // terminator added.
  EXPECT_EQ(base_read_file_to((dir / "ten").c_str(), 3, 16, alloc, &ctx, &len), BASE_READ_OK);
  EXPECT_EQ(ctx.asked, 7u);
  EXPECT_EQ(len, 7u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ctx.buf), len), "3456789");

  Ctx refuse;
  refuse.give = false;
  // When the allocator gives null the result is NOMEM, and the length is set to 0 rather than left
  // at 99.
  EXPECT_EQ(base_read_file_to((dir / "ten").c_str(), 0, 16, alloc, &refuse, &len), BASE_READ_NOMEM);
  EXPECT_EQ(len, 0u);
  Ctx unused;
  // The size check comes before allocation: a file over the cap never reaches the allocator.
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
  // Unlike the capped read, a short or empty head past the end is still OK, with got giving the
  // count actually read.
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
    // got starts at 99 so each call is seen to set it. A failure must leave it 0 for the
    // empty-string match.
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
    // fd starts at 99 so a failure is seen to write -1.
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
    // The descriptor comes back blocking and close-on-exec, whatever flags were used to open it
    // safely.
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
  // With BASE_MODE_KEEP the old mode stays, but the set-user and set-group bits are dropped (04755
  // becomes 0755). An explicit mode is used exactly as given.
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
    // The folder holds only the target afterwards, so no temporary file is left.
    EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{"f"});
  }
  // A new file: 0666 less the creation mask, or exactly the mode asked for.
  const mode_t fresh = fresh_mode(dir);
  EXPECT_EQ(base_replace_file((dir / "new").c_str(), "x", 1, BASE_MODE_KEEP), BASE_WRITE_OK);
  EXPECT_EQ(mode_of(dir / "new"), fresh);
  // An explicit mode is not reduced by the creation mask.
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
  // The links cover relative, absolute, a chain of two, one relative to its own subfolder, a
  // dangling one, and a two-link loop. Each must be refused without being resolved into a write.
  const Row rows[] = {
      {"relative", "sub/real"}, {"absolute", dir / "sub/real"},
      {"chain", "relative"},  // a link to a link
      {"sub/inner", "real"},  // relative to the link's own folder
      {"dangling", "sub/made"}, {"loop1", "loop2"},
      {"loop2", "loop1"},
  };
  // All the links are made before any test, so the chain and the loop already resolve, or fail to,
  // when checked.
  for (const Row& r : rows) ASSERT_EQ(symlink(r.points_to.c_str(), (dir / r.link).c_str()), 0);
  auto fill = [](void*, int fd) { return base_write_all(fd, "new", 3); };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.link);
    const std::string link = dir / r.link;
    EXPECT_EQ(base_replace_file(link.c_str(), "new", 3, BASE_MODE_KEEP), BASE_WRITE_LINK);
    EXPECT_EQ(base_replace_file_with(link.c_str(), BASE_MODE_KEEP, fill, nullptr), BASE_WRITE_LINK);
    EXPECT_EQ(base_write_output_with(link.c_str(), BASE_MODE_KEEP, fill, nullptr), BASE_WRITE_LINK);
    char tmp[PATH_MAX];
    // A temporary file can still be made for a link's name, and it goes beside the link.
    ASSERT_EQ(base_make_temp_file(link.c_str(), tmp, sizeof tmp), BASE_WRITE_OK);
    EXPECT_EQ(folder_of(tmp), folder_of(link));  // beside the link, not beside what it names
    // The final move onto a link is refused, and it removes the temporary file it was given.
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
  // The link made inside sub stays beside real, and nothing was created where the dangling link
  // points.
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
  // With 0466 the owner has no write bit, though group and others do, and that still counts as
  // read-only.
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
  // The listing shows that no refused write left a temporary file.
  EXPECT_EQ(list_folder(dir.path()), (std::vector<std::string>{"fifo", "folder", "ro", "ro-owner", "to-ro"}));
}

TEST(BaseReplace, FailureLeavesTheOldFileAndNoTemporaryFile) {
  ScratchDir dir;
  ASSERT_TRUE(write_file(dir / "keep", "old"));
  struct Ctx {
    int calls = 0;
  } ctx;
  // The fill writes part of its data, then fails with errno set to ENOSPC. The replace must report
  // FAILED and keep that errno for its caller.
  auto failing = [](void* c, int fd) {
    ++static_cast<Ctx*>(c)->calls;
    if (write(fd, "partial", 7) != 7) return false;
    errno = ENOSPC;
    return false;
  };
  EXPECT_EQ(base_replace_file_with((dir / "keep").c_str(), BASE_MODE_KEEP, failing, &ctx), BASE_WRITE_FAILED);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(base_replace_file_with((dir / "new").c_str(), BASE_MODE_KEEP, failing, &ctx), BASE_WRITE_FAILED);
  // The fill ran once for each call. The old file kept its content, and the new name was never
  // created.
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
  // A 250-byte name checks that the temporary name keeps only a bounded prefix of the target's
  // name.
  const std::string long_name(250, 'n');
  for (const std::string& name : {std::string("short.jpg"), long_name}) {
    SCOPED_TRACE(name.size());
    ScratchDir dir;
    Seen seen{dir.path(), {}, 0};
    ASSERT_EQ(base_replace_file_with((dir / name).c_str(), BASE_MODE_KEEP, look, &seen), BASE_WRITE_OK);
    // During the fill the folder holds just one entry, the temporary file, since neither target
    // exists yet.
    ASSERT_EQ(seen.names.size(), 1u);
    const std::string tmp = seen.names[0];
    EXPECT_EQ(tmp[0], '.');
    // The temporary name is a dot, up to BASE_TEMP_NAME_KEEP bytes of the target's name, two more
    // bytes and six letters.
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
  // A dangling link and a folder both count as taken: write-new never follows or replaces what is
  // at the name. The second write of "fresh" fails because the first made it.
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
  // A file made by write-new gets 0666 less the creation mask, the same as a plain open.
  EXPECT_EQ(mode_of(dir / "fresh"), fresh_mode(dir));
  EXPECT_EQ(list_folder(dir.path()), (std::vector<std::string>{"dangling", "folder", "fresh", "taken"}));
}

TEST(BaseWriteNew, RenameNoReplaceBothWays) {
  using rename_fn = int (*)(const char*, const char*);
  // Both functions return an errno value, or 0 on success, rather than -1.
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
  // Both the access and modification times are set to now minus age. AT_SYMLINK_NOFOLLOW ages a
  // link itself, not what it names.
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= age;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

}  // namespace

// Temporary files of the rule's own pattern that a killed writer left
// behind (no writer holds their lock) are removed by the next write into
// their folder; a held one and anything else stays. Where the file system
// gives no locks, only those a day old go.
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
      {".out.jpg.~Fresh1", 3600, true, true},       // no writer holds it
      {".out.jpg.~short", 2 * 86400, true, false},  // not six letters
      {".out.jpg.~toolong1", 2 * 86400, true, false},
      {"out.jpg.~Ab3xZ9", 2 * 86400, true, false},   // not hidden
      {".out.jpg.~Ab-xZ9", 2 * 86400, true, false},  // not a letter of the rule
      {".dir.~Ab3xZ9", 2 * 86400, false, false},     // a folder
      {"photo.jpg", 2 * 86400, true, false},
  };
  // The third pass arms flock to fail with ENOLCK, so the age rule alone decides.
  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how == 0 ? "replace" : how == 1 ? "write-new" : "replace without locks");
    ScratchDir dir;
    for (const Row& r : rows) {
      const std::string p = dir / r.name;
      if (r.kind_file)
        ASSERT_TRUE(write_file(p, "left"));
      else
        ASSERT_EQ(mkdir(p.c_str(), 0700), 0);
      age_by(p, r.age);
    }
    // A live writer's file, however old: its lock keeps it.
    const std::string held = dir / ".out.jpg.~Held01";
    ASSERT_TRUE(write_file(held, "filling"));
    // In the lock passes the held file is three days old, so only its lock keeps it. In the
    // no-lock pass it is an hour old, under the one-day rule.
    age_by(held, how == 2 ? 3600 : 3 * 86400);
    const int held_fd = open(held.c_str(), O_RDONLY | O_CLOEXEC);
    // The lock is taken through its own open file, so base's lock attempt through another open
    // conflicts with it, even in this process.
    ASSERT_EQ(flock(held_fd, LOCK_EX), 0);
    if (how == 2) suite_fault::arm({.flock_errno = ENOLCK});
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
    // Disarming before the held file is closed keeps the fault from touching the test's own calls.
    suite_fault::disarm();
    close(held_fd);
    for (const Row& r : rows) {
      struct stat st;
      // Without locks, a matching file must also be at least a day old to go.
      const bool gone = how == 2 ? r.gone && r.age >= 86400 : r.gone;
      EXPECT_EQ(lstat((dir / r.name).c_str(), &st) != 0, gone) << r.name;
    }
    EXPECT_EQ(read_text(held), "filling");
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
  // Unlike replace, output writes a device in place, even one reached through a link. A folder is
  // still refused.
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
    // "-" marks a target whose content is not checked.
    if (r.after != "-") EXPECT_EQ(read_text(r.path), r.after);
  }
  EXPECT_STRNE(base_write_result_text(BASE_WRITE_NOT_FILE), "");
  EXPECT_STREQ(base_write_result_text(BASE_WRITE_OK), "");
}

TEST(BaseScratch, NewPrivateFilesOfTheirOwn) {
  ScratchDir dir;
  char a[PATH_MAX], b[PATH_MAX];
  const int fa = base_make_scratch_file(dir.path().c_str(), "pre", a, sizeof a);
  // A trailing slash on the folder gives the same shape of path, with no doubled slash.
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
    // Each path is exactly the folder, the prefix and six more characters.
    EXPECT_EQ(std::strlen(p), (dir / "pre").size() + 6);
  }
  char small[8];
  errno = 0;
  // An 8-byte buffer cannot hold the path: the result is -1 with errno ENAMETOOLONG.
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
  // These are ASSERTs in a void helper, so a failure only returns from here; the caller goes on
  // with empty names.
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
    // failed names which target refused, 1 or 2, and stays 0 when both moved.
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
    // The set-up calls are not checked; the before-state read below is what the test compares
    // against.
    r.make(dir.path());
    const std::string jpg = dir / "p.jpg", exe = dir / "p.exe";
    // What lies at each name before (a link's own target text for links).
    auto state = [](const std::string& path) {
      struct stat st {};
      // The state is "none", "link " and its target text, "other" for anything that is not a
      // regular file, or "file " and its content.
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
    // Only the second target is given an explicit 0755; the first keeps its mode.
    EXPECT_EQ(base_replace_pair(tmp1.c_str(), jpg.c_str(), BASE_MODE_KEEP, tmp2.c_str(), exe.c_str(), 0755,
                                &failed),
              r.result);
    EXPECT_EQ(failed, r.failed);
    if (r.result == BASE_WRITE_OK) {
      EXPECT_EQ(read_text(jpg), "new picture");
      EXPECT_EQ(read_text(exe), "new program");
      EXPECT_EQ(mode_of(exe), 0755u);
    } else {
      // A refused pair leaves both names exactly as they were, links included.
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
  // Both children block on the go pipe until the parent writes, so their rounds overlap from the
  // start.
  ASSERT_EQ(pipe(go), 0);
  for (int k = 0; k < 2; ++k) {
    kids[k] = fork();
    ASSERT_GE(kids[k], 0);
    if (kids[k] == 0) {
      close(go[1]);
      char c;
      if (read(go[0], &c, 1) != 1) _exit(3);
      for (int i = 0; i < kRounds; ++i) {
        // Both files of a round get the same mark, so a matching pair is two equal texts.
        const std::string mark = std::to_string(k) + "." + std::to_string(i);
        char t1[PATH_MAX], t2[PATH_MAX];
        // The temporary files are filled by name through the replace rule before the pair moves
        // them into place.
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
        // Closing the folder's descriptor releases the lock taken above.
        close(fd);
        // The exit codes tell the failures apart: 1 for a mixed pair, 2 for a failed write, 3 for
        // a start byte that never came.
        if (!same) _exit(1);
      }
      _exit(0);
    }
  }
  close(go[0]);
  // The parent writes one byte for each child; each child reads exactly one.
  ASSERT_EQ(write(go[1], "gg", 2), 2);
  close(go[1]);
  for (pid_t kid : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(kid, &status, 0), kid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(read_text(jpg), read_text(exe));
  // After both writers finish, only the two names remain, with no temporary or kept files.
  EXPECT_EQ(list_folder(dir.path()), (std::vector<std::string>{"p.exe", "p.jpg"}));
}

namespace {

// The names in a folder of the pair's kept-file and record patterns.
std::vector<std::string> pair_leftovers(const std::string& folder) {
  std::vector<std::string> left;
  for (const std::string& n : list_folder(folder))
    if (n.find(".~old~") != std::string::npos || n.find(".~pair~") != std::string::npos) left.push_back(n);
  return left;
}

// The file's bytes, or "none" when nothing is at the name.
std::string text_at(const std::string& path) {
  struct stat st {};
  // lstat makes a missing name read as "none" instead of a failed read.
  return lstat(path.c_str(), &st) == 0 ? read_text(path) : std::string("none");
}

// Any file in the folder (hidden ones included) holding `text`.
bool some_file_holds(const std::string& folder, const std::string& text) {
  // Hidden names are included, so an old picture kept under its aside name is still found.
  for (const std::string& n : list_folder(folder))
    if (read_text(folder + "/" + n) == text) return true;
  return false;
}

// Writes an old pair into dir, then runs one pair write of a new one with
// `plan` armed, in this process or (kill plans) in a child. The result,
// and *failed.
int pair_write_under(const ScratchDir& dir, const suite_fault::Plan& plan, bool in_child, int* failed) {
  const std::string jpg = dir / "p.jpg", exe = dir / "p.exe";
  std::string tmp1, tmp2;
  // The temporary files are made before the plan is armed, so the faults only hit the pair write.
  make_pair_temps(jpg, exe, "new picture", "new program", tmp1, tmp2);
  if (!in_child) {
    suite_fault::arm(plan);
    int rc = base_replace_pair(tmp1.c_str(), jpg.c_str(), BASE_MODE_KEEP, tmp2.c_str(), exe.c_str(),
                               BASE_MODE_KEEP_PROGRAM, failed);
    suite_fault::disarm();
    return rc;
  }
  // A kill plan would end this process, so it is armed only in a child. The parent's result is
  // then -1, and *failed takes the child's outcome.
  pid_t kid = fork();
  if (kid == 0) {
    suite_fault::arm(plan);
    int rc = base_replace_pair(tmp1.c_str(), jpg.c_str(), BASE_MODE_KEEP, tmp2.c_str(), exe.c_str(),
                               BASE_MODE_KEEP_PROGRAM, nullptr);
    _exit(rc == BASE_WRITE_OK ? 0 : 1);
  }
  int status = 0;
  waitpid(kid, &status, 0);
  *failed = WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
  return -1;
}

}  // namespace

// Each step of a pair write made to fail, with and without hard links (a
// camera card's file system has none): the write says so, and after the
// next write into the folder the pair matches again and the old picture
// was never lost.
TEST(BasePair, FailureAtEachStepLeavesAMatchingPairAfterTheNextWrite) {
  struct Row {
    const char* name;
    suite_fault::Plan plan;
    int result, failed;  // failed: 1 or 2
    bool split;          // the put-back failed: the old picture lies under its kept name
    bool is_new;         // the pair afterwards
  } rows[] = {
      {"no hard link", {.link_errno = EPERM}, BASE_WRITE_OK, 0, false, true},
      {"no hard link, moving aside fails",
       {.rename_at = 1, .rename_errno = EIO, .link_errno = EPERM},
       BASE_WRITE_FAILED,
       1,
       false,
       false},
      {"first rename fails", {.rename_at = 1, .rename_errno = EIO}, BASE_WRITE_FAILED, 1, false, false},
      {"no hard link, first rename fails",
       {.rename_at = 2, .rename_errno = EIO, .link_errno = EMLINK},
       BASE_WRITE_FAILED,
       1,
       false,
       false},
      {"second rename fails", {.rename_at = 2, .rename_errno = EIO}, BASE_WRITE_FAILED, 2, false, false},
      {"no hard link, second rename fails",
       {.rename_at = 3, .rename_errno = ENOSPC, .link_errno = EPERM},
       BASE_WRITE_FAILED,
       2,
       false,
       false},
      {"second rename and the put-back fail",
       {.rename_at = 2, .rename_errno = EIO, .rename_count = 2},
       BASE_WRITE_SPLIT,
       1,
       true,
       false},
      {"no hard link, second rename and the put-back fail",
       {.rename_at = 3, .rename_errno = EIO, .rename_count = 2, .link_errno = EPERM},
       BASE_WRITE_SPLIT,
       1,
       true,
       false},
      {"no hard link, first rename and the put-back fail",
       {.rename_at = 2, .rename_errno = EIO, .rename_count = 2, .link_errno = EPERM},
       BASE_WRITE_SPLIT,
       1,
       true,
       false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ScratchDir dir;
    const std::string jpg = dir / "p.jpg", exe = dir / "p.exe";
    ASSERT_TRUE(write_file(jpg, "old picture"));
    ASSERT_TRUE(write_file(exe, "old program"));
    int failed = -1;
    // errno is cleared, so a failure is seen to set its own reason.
    errno = 0;
    EXPECT_EQ(pair_write_under(dir, r.plan, false, &failed), r.result);
    EXPECT_EQ(failed, r.failed);
    if (r.result != BASE_WRITE_OK) EXPECT_NE(errno, 0) << "errno tells why";
    EXPECT_TRUE(some_file_holds(dir.path(), r.is_new ? "new picture" : "old picture"));
    if (r.split) {
      EXPECT_NE(text_at(jpg), "old picture") << "the put-back was made to fail";
      // After a split the kept old picture and the pair's record are the two leftovers.
      EXPECT_EQ(pair_leftovers(dir.path()).size(), 2u) << "the kept old picture and the record stay";
      EXPECT_STRNE(base_write_result_text(BASE_WRITE_SPLIT), "");
    }
    // The next write into the folder, of anything.
    ASSERT_EQ(base_replace_file((dir / "other").c_str(), "x", 1, BASE_MODE_KEEP), BASE_WRITE_OK);
    EXPECT_EQ(read_text(jpg), r.is_new ? "new picture" : "old picture");
    EXPECT_EQ(read_text(exe), r.is_new ? "new program" : "old program");
    EXPECT_EQ(list_folder(dir.path()), (std::vector<std::string>{"other", "p.exe", "p.jpg"}));
  }
}

// A writer killed at each rename of a pair write, with and without hard
// links: whatever the kill split, the next write into the folder (or the
// removal program's settling) makes the pair match, and the old picture is
// never lost.
TEST(BasePair, KillAtEachRenameIsSettledByTheNextWrite) {
  int splits = 0, completed = 0;
  for (int no_link = 0; no_link < 2; ++no_link) {
    // The kill is tried at renames 1 to 4. When the pair write has fewer renames than the planned
    // one it completes, and that case is counted in completed.
    for (int at = 1; at <= 4; ++at) {
      for (int settle_by_removal = 0; settle_by_removal < 2; ++settle_by_removal) {
        SCOPED_TRACE(std::string(no_link ? "no hard link" : "hard link") + ", killed at rename " +
                     std::to_string(at) + (settle_by_removal ? ", settled" : ", next write"));
        ScratchDir dir;
        const std::string jpg = dir / "p.jpg", exe = dir / "p.exe";
        ASSERT_TRUE(write_file(jpg, "old picture"));
        ASSERT_TRUE(write_file(exe, "old program"));
        suite_fault::Plan plan{.rename_at = at, .rename_errno = suite_fault::kKill};
        if (no_link) plan.link_errno = EPERM;
        int how = 0;
        pair_write_under(dir, plan, true, &how);
        // Killed, or done before the planned rename came.
        ASSERT_TRUE(how == -SIGKILL || how == 0) << how;
        if (how == 0) {
          ++completed;
          EXPECT_EQ(read_text(jpg), "new picture");
          continue;
        }
        EXPECT_TRUE(some_file_holds(dir.path(), "old picture"));
        // A split is a new picture beside the old program, the state the settling must roll back.
        if (text_at(jpg) == "new picture" && text_at(exe) == "old program") ++splits;
        if (settle_by_removal) {
          int left = -1;
          // Settling by removal takes the target's path and reports how many pairs remain
          // unsettled; 0 here.
          EXPECT_EQ(base_settle_pairs(jpg.c_str(), &left), BASE_WRITE_OK);
          EXPECT_EQ(left, 0);
        } else {
          ASSERT_EQ(base_replace_file((dir / "other").c_str(), "x", 1, BASE_MODE_KEEP), BASE_WRITE_OK);
          // "other" is removed so the listing below compares the pair alone.
          unlink((dir / "other").c_str());
        }
        // A kill before the second rename rolls back to the old pair.
        EXPECT_EQ(read_text(jpg), "old picture");
        EXPECT_EQ(read_text(exe), "old program");
        // The full listing is checked only in the next-write case; the pair_leftovers check below
        // covers both cases.
        if (!settle_by_removal)
          EXPECT_EQ(list_folder(dir.path()), (std::vector<std::string>{"p.exe", "p.jpg"}));
        EXPECT_TRUE(pair_leftovers(dir.path()).empty());
      }
    }
  }
  // Both counters must rise, so that the split case and the completed case were each really
  // reached.
  EXPECT_GT(splits, 0) << "a kill between the two renames was made";
  EXPECT_GT(completed, 0) << "the plan ran past the pair's last rename";
}

// A pair writer holding the folder's lock is not settled under it: a
// concurrent write into the folder leaves its record and temporary files.
TEST(BasePair, LiveWritersPairIsNotSettledUnderIt) {
  ScratchDir dir;
  const std::string jpg = dir / "p.jpg";
  ASSERT_TRUE(write_file(jpg, "old picture"));
  // A hand-made record of 13 bytes stands for one whose writer was killed while writing it.
  ASSERT_TRUE(write_file(dir / ".p.jpg.~pair~Ab3xZ9", std::string("tovra-pair 1\0", 13)));
  int lock = -1;
  // false does not follow a link at the folder's name; the lock is held until close.
  ASSERT_EQ(base_lock_folder(dir.path().c_str(), false, &lock), BASE_LOCK_OK);
  ASSERT_EQ(base_replace_file((dir / "other").c_str(), "x", 1, BASE_MODE_KEEP), BASE_WRITE_OK);
  // The write beside the held lock still succeeds, but the record stays.
  EXPECT_EQ(list_folder(dir.path()), (std::vector<std::string>{".p.jpg.~pair~Ab3xZ9", "other", "p.jpg"}));
  close(lock);
  // Free again: the damaged record (a kill while it was written, before
  // anything moved) goes.
  ASSERT_EQ(base_replace_file((dir / "other").c_str(), "y", 1, BASE_MODE_KEEP), BASE_WRITE_OK);
  EXPECT_EQ(list_folder(dir.path()), (std::vector<std::string>{"other", "p.jpg"}));
  EXPECT_EQ(read_text(jpg), "old picture");
}

// A writer killed while it fills its temporary file leaves nothing past
// the next write into the folder; a live writer's file is not taken by a
// write beside it. Both for base's own fill and for a file handed out by
// name and filled by another writer.
TEST(BaseReplace, KilledWritersTemporaryGoesAtTheNextWrite) {
  for (int handed_out = 0; handed_out < 2; ++handed_out) {
    for (int killed = 0; killed < 2; ++killed) {
      SCOPED_TRACE(std::string(handed_out ? "handed out" : "own fill") + (killed ? ", killed" : ", alive"));
      ScratchDir dir;
      const std::string target = dir / "big.bin";
      // The child writes to ready once its temporary file holds "half", then blocks on go until
      // the parent lets it finish.
      int ready[2], go[2];
      ASSERT_EQ(pipe(ready), 0);
      ASSERT_EQ(pipe(go), 0);
      pid_t kid = fork();
      ASSERT_GE(kid, 0);
      if (kid == 0) {
        struct Ctx {
          int ready, go;
        } ctx{ready[1], go[0]};
        auto fill = [](void* c, int fd) {
          Ctx* x = static_cast<Ctx*>(c);
          char ch = 'r';
          if (!base_write_all(fd, "half", 4) || write(x->ready, &ch, 1) != 1 || read(x->go, &ch, 1) != 1)
            return false;
          return base_write_all(fd, " and the rest", 13);
        };
        // The exit status is the write result, so 0 means BASE_WRITE_OK. Codes 20 and 21 mark the
        // handed-out steps failing.
        if (!handed_out) _exit(base_replace_file_with(target.c_str(), BASE_MODE_KEEP, fill, &ctx));
        char tmp[PATH_MAX];
        if (base_make_temp_file(target.c_str(), tmp, sizeof tmp) != BASE_WRITE_OK) _exit(20);
        // Another writer fills it by name, by the replace rule.
        if (base_replace_file_with(tmp, BASE_MODE_KEEP, fill, &ctx) != BASE_WRITE_OK) _exit(21);
        _exit(base_replace_with_temp(tmp, target.c_str(), BASE_MODE_KEEP));
      }
      close(ready[1]);
      close(go[0]);
      char ch;
      ASSERT_EQ(read(ready[0], &ch, 1), 1);
      // This is the folder's size while the child is between its two writes: at least its
      // temporary file.
      const size_t during = list_folder(dir.path()).size();
      EXPECT_GE(during, 1u);
      if (killed) {
        // SIGKILL runs no cleanup in the child, so only the next write can remove what it left.
        kill(kid, SIGKILL);
        waitpid(kid, nullptr, 0);
      }
      ASSERT_EQ(base_replace_file((dir / "other").c_str(), "x", 1, BASE_MODE_KEEP), BASE_WRITE_OK);
      if (killed) {
        EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{"other"});
      } else {
        // The live writer's files are all still there, plus the parent's "other".
        EXPECT_EQ(list_folder(dir.path()).size(), during + 1) << "the live writer's files stay";
        ASSERT_EQ(write(go[1], "g", 1), 1);
        int status = 0;
        ASSERT_EQ(waitpid(kid, &status, 0), kid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(read_text(target), "half and the rest");
        EXPECT_EQ(list_folder(dir.path()), (std::vector<std::string>{"big.bin", "other"}));
      }
      // The remaining pipe ends are closed, so the next round starts with fresh pipes.
      close(ready[0]);
      close(go[1]);
    }
  }
}

// New files take the creation mask by kind (pictures 0666, programs 0777,
// less the mask), also when their temporary file was made with other bits;
// replaced files keep theirs.
TEST(BasePair, NewFilesTakeTheCreationMaskReplacedOnesKeepTheirMode) {
  struct Row {
    mode_t mask;
    mode_t old_jpg, old_exe;  // 0: no old file
    mode_t jpg, exe;
  } rows[] = {
      {077, 0, 0, 0600, 0700},       {022, 0, 0, 0644, 0755},       {027, 0, 0, 0640, 0750},
      {077, 0640, 0750, 0640, 0750}, {022, 0600, 0700, 0600, 0700},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("umask " + std::to_string(r.mask) + " over " + std::to_string(r.old_jpg));
    ScratchDir dir;
    const std::string jpg = dir / "p.jpg", exe = dir / "p.exe";
    if (r.old_jpg) {
      ASSERT_TRUE(write_file(jpg, "old"));
      ASSERT_TRUE(write_file(exe, "old"));
      ASSERT_EQ(chmod(jpg.c_str(), r.old_jpg), 0);
      ASSERT_EQ(chmod(exe.c_str(), r.old_exe), 0);
    }
    // umask is process-wide, so it is restored before any EXPECT, letting a failure never leak it
    // into later tests.
    const mode_t saved = umask(r.mask);
    std::string tmp1, tmp2;
    make_pair_temps(jpg, exe, "picture", "program", tmp1, tmp2);
    // The temporary files are given other bits, to show the final mode does not come from them.
    chmod(tmp1.c_str(), 0644);  // as a filler by name may leave it
    chmod(tmp2.c_str(), 0755);
    int failed = -1;
    EXPECT_EQ(base_replace_pair(tmp1.c_str(), jpg.c_str(), BASE_MODE_KEEP, tmp2.c_str(), exe.c_str(),
                                BASE_MODE_KEEP_PROGRAM, &failed),
              BASE_WRITE_OK);
    // One file by the single move as well.
    char t[PATH_MAX];
    ASSERT_EQ(base_make_temp_file((dir / "single.jpg").c_str(), t, sizeof t), BASE_WRITE_OK);
    chmod(t, 0644);
    EXPECT_EQ(base_replace_with_temp(t, (dir / "single.jpg").c_str(), BASE_MODE_KEEP), BASE_WRITE_OK);
    umask(saved);
    EXPECT_EQ(mode_of(jpg), r.jpg);
    EXPECT_EQ(mode_of(exe), r.exe);
    // A single move of a new file also ends at 0666 less the mask, not the temporary file's 0644.
    EXPECT_EQ(mode_of(dir / "single.jpg"), 0666 & ~r.mask);
  }
}

// The one lock helper: a signal is retried, any other failure is a
// failure, and a pair write whose lock cannot be had writes nothing.
TEST(BaseLock, LockThatCannotBeHadIsAFailureWithNothingWritten) {
  ScratchDir dir;
  int fd = -1;
  // EINTR three times in a row is retried until the lock is had.
  suite_fault::arm({.flock_errno = EINTR, .flock_count = 3});
  EXPECT_EQ(base_lock_folder(dir.path().c_str(), false, &fd), BASE_LOCK_OK);
  suite_fault::disarm();
  EXPECT_GE(fd, 0);
  close(fd);
  for (int err : {ENOLCK, EBADF, EINVAL}) {
    SCOPED_TRACE(err);
    suite_fault::arm({.flock_errno = err});
    errno = 0;
    // Any other flock error is a failure that keeps its errno and sets fd to -1, both for the
    // folder lock and the file lock.
    EXPECT_EQ(base_lock_folder(dir.path().c_str(), false, &fd), BASE_LOCK_FAILED);
    EXPECT_EQ(errno, err);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(base_lock_file((dir / "lock").c_str(), 0600, &fd), BASE_LOCK_FAILED);
    EXPECT_EQ(fd, -1);
    suite_fault::disarm();
  }
  EXPECT_EQ(base_lock_folder((dir / "missing").c_str(), false, &fd), BASE_LOCK_CANNOT_OPEN);
  ASSERT_EQ(symlink(dir.path().c_str(), (dir / "link").c_str()), 0);
  // With false, a link at the folder's name cannot be opened; with true, it is followed.
  EXPECT_EQ(base_lock_folder((dir / "link").c_str(), false, &fd), BASE_LOCK_CANNOT_OPEN);
  EXPECT_EQ(base_lock_folder((dir / "link").c_str(), true, &fd), BASE_LOCK_OK);
  close(fd);

  const std::string jpg = dir / "p.jpg", exe = dir / "p.exe";
  ASSERT_TRUE(write_file(jpg, "old picture"));
  ASSERT_TRUE(write_file(exe, "old program"));
  std::string tmp1, tmp2;
  make_pair_temps(jpg, exe, "new picture", "new program", tmp1, tmp2);
  // With flock failing, the pair write returns LOCK with errno ENOLCK, and the settling does as
  // well.
  suite_fault::arm({.flock_errno = ENOLCK});
  int failed = -1;
  EXPECT_EQ(base_replace_pair(tmp1.c_str(), jpg.c_str(), BASE_MODE_KEEP, tmp2.c_str(), exe.c_str(),
                              BASE_MODE_KEEP_PROGRAM, &failed),
            BASE_WRITE_LOCK);
  EXPECT_EQ(errno, ENOLCK);
  EXPECT_EQ(base_settle_pairs(jpg.c_str(), nullptr), BASE_WRITE_LOCK);
  suite_fault::disarm();
  EXPECT_EQ(read_text(jpg), "old picture");
  EXPECT_EQ(read_text(exe), "old program");
  // Neither target changed, and the pair's temporary files are gone. "lock" stays, made by the
  // failed base_lock_file calls.
  EXPECT_EQ(list_folder(dir.path()), (std::vector<std::string>{"link", "lock", "p.exe", "p.jpg"}));
}
