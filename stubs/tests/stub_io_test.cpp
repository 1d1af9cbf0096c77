// Tests of the stand-alone programs' file helpers: reading the data behind a
// file at an offset, path helpers and the no-replace writer.
#include "stub_io.h"
#include "file_io.h"
#include "run_command.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using suite_test::Bytes;
using suite_test::ScratchDir;

namespace {

// Byte i is (seed + 7 * i) modulo 256, so seed 3 gives 3, 10, 17, ...; a tail read from the wrong
// offset then fails the comparison.
Bytes pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

// With offset 100 and cap 1000: a file of 100 bytes or fewer has no tail (none), 101 bytes leaves
// one byte, 1100 leaves exactly 1000 bytes and still passes, and 1101 leaves 1001 bytes, which
// must be too_large.
TEST(StubIo, ReadTailCases) {
  ScratchDir dir;
  struct Row {
    const char* what;
    size_t file_size;
    uint64_t offset;
    size_t cap;
    stub::ReadResult want;
  } rows[] = {
      {"empty file", 0, 100, 1000, stub::ReadResult::none},
      {"ends at the offset", 100, 100, 1000, stub::ReadResult::none},
      {"ends before the offset", 50, 100, 1000, stub::ReadResult::none},
      {"one byte behind", 101, 100, 1000, stub::ReadResult::ok},
      {"exactly the cap", 1100, 100, 1000, stub::ReadResult::ok},
      {"one over the cap", 1101, 100, 1000, stub::ReadResult::too_large},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Bytes data = pattern(row.file_size, 3);
    std::string path = (dir / "f");
    suite_test::write_file(path, data);
    stub::Bytes got;
    ASSERT_EQ(stub::read_tail(path.c_str(), row.offset, row.cap, &got), row.want);
    // Every result other than ok must leave the output empty, with null data and zero size.
    if (row.want == stub::ReadResult::ok) {
      // The tail is every byte from the offset to the end, e.g. 1100 - 100 = 1000 bytes in the
      // "exactly the cap" row.
      ASSERT_EQ(got.size, row.file_size - row.offset);
      EXPECT_TRUE(std::equal(got.data, got.data + got.size, data.begin() + row.offset));
    } else {
      EXPECT_EQ(got.data, nullptr);
      EXPECT_EQ(got.size, 0u);
    }
  }
}

// A missing path, a folder and an empty path must each be unreadable, which is kept apart from
// none, the result for a readable file with nothing past the offset.
TEST(StubIo, ReadTailRefusesMissingFilesAndFolders) {
  ScratchDir dir;
  stub::Bytes got;
  EXPECT_EQ(stub::read_tail((dir / "missing").c_str(), 0, 10, &got), stub::ReadResult::unreadable);
  EXPECT_EQ(stub::read_tail(dir.path().c_str(), 0, 10, &got), stub::ReadResult::unreadable);
  EXPECT_EQ(stub::read_tail("", 0, 10, &got), stub::ReadResult::unreadable);
}

TEST(StubIo, ReadOwnTailReadsThisProgram) {
  // The test program itself is far larger than 1000 bytes; its tail from
  // 1000 equals the file read another way.
  char self[4096];
  // An empty first argument must still locate this running test program; the helper's own read of
  // that path is the reference for the tail.
  ASSERT_TRUE(stub::own_path("", self, sizeof self));
  Bytes whole = suite_test::read_file(self);
  ASSERT_GT(whole.size(), 1000u);
  stub::Bytes got;
  // The cap is the whole file size, so the tail of size - 1000 bytes fits under it.
  ASSERT_EQ(stub::read_own_tail("", 1000, whole.size(), &got), stub::ReadResult::ok);
  ASSERT_EQ(got.size, whole.size() - 1000);
  EXPECT_TRUE(std::equal(got.data, got.data + got.size, whole.begin() + 1000));
}

// Only a final dot in the last path component is replaced: a dot in a folder name or a leading dot
// of a hidden name makes ".jpg" get appended, and "p.q.exe" loses only ".exe".
TEST(StubIo, ReplaceExtension) {
  struct Row {
    const char* in;
    const char* want;
  } rows[] = {
      {"x.exe", "x.jpg"},
      {"./x.exe", "./x.jpg"},
      {"/a.b/photo", "/a.b/photo.jpg"},
      {"/a/.hidden", "/a/.hidden.jpg"},
      {"/a/p.q.exe", "/a/p.q.jpg"},
      {"写真.exe", "写真.jpg"},
  };
  for (const Row& row : rows) {
    char buf[64];
    ASSERT_TRUE(stub::replace_extension(row.in, ".jpg", buf, sizeof buf)) << row.in;
    EXPECT_STREQ(buf, row.want) << row.in;
  }
  // "x.jpg" needs 6 bytes with its terminator, so a 5-byte buffer must be refused.
  char small[5];
  EXPECT_FALSE(stub::replace_extension("x.exe", ".jpg", small, sizeof small));
}

TEST(StubIo, FolderOf) {
  char buf[64];
  // The folder keeps its trailing slash, and a bare name yields the empty string.
  ASSERT_TRUE(stub::folder_of("/a/b/c.jpg", buf, sizeof buf));
  EXPECT_STREQ(buf, "/a/b/");
  ASSERT_TRUE(stub::folder_of("c.jpg", buf, sizeof buf));
  EXPECT_STREQ(buf, "");
}

TEST(StubIo, WriteNewFileNeverReplacesUnlessAsked) {
  ScratchDir dir;
  std::string path = (dir / "out.jpg");
  Bytes first = pattern(1000, 1), second = pattern(500, 9);

  // Order matters: create, then refuse to replace and keep the first contents, then replace when
  // asked.
  ASSERT_EQ(stub::write_new_file(path.c_str(), first.data(), first.size(), false), stub::WriteResult::ok);
  EXPECT_EQ(suite_test::read_file(path), first);

  EXPECT_EQ(stub::write_new_file(path.c_str(), second.data(), second.size(), false),
            stub::WriteResult::exists);
  EXPECT_EQ(suite_test::read_file(path), first);

  ASSERT_EQ(stub::write_new_file(path.c_str(), second.data(), second.size(), true), stub::WriteResult::ok);
  EXPECT_EQ(suite_test::read_file(path), second);

  // No temporary file is left behind by any of the three.
  EXPECT_EQ(suite_test::list_folder(dir.path()), std::vector<std::string>{"out.jpg"});

  // Replacing never goes through a link, dangling or not.
  ScratchDir other;
  ASSERT_TRUE(suite_test::write_file(other / "target.jpg", first));
  // Covers a link to an existing file and a dangling one; in both cases replacing gives not_file
  // and plain creation gives exists, so the link itself counts as the taken name.
  for (const std::string& to : {other / "target.jpg", other / "missing.jpg"}) {
    SCOPED_TRACE(to);
    std::string link = dir / "link.jpg";
    unlink(link.c_str());
    ASSERT_EQ(symlink(to.c_str(), link.c_str()), 0);
    EXPECT_EQ(stub::write_new_file(link.c_str(), second.data(), second.size(), true),
              stub::WriteResult::not_file);
    EXPECT_EQ(stub::write_new_file(link.c_str(), second.data(), second.size(), false),
              stub::WriteResult::exists);
  }
  // The target keeps its first contents, nothing is created at missing.jpg, and the link is still
  // in dir.
  EXPECT_EQ(suite_test::read_file(other / "target.jpg"), first);
  EXPECT_EQ(suite_test::list_folder(other.path()), std::vector<std::string>{"target.jpg"});
  EXPECT_EQ(suite_test::list_folder(dir.path()), (std::vector<std::string>{"link.jpg", "out.jpg"}));
}

TEST(StubIo, WriteNewFileGivesTheUsualMode) {
  ScratchDir dir;
  std::string path = dir / "m.jpg";
  // The oracle: a file that open itself makes with 0666 under this
  // process's mask (the mask is process state and stays untouched).
  std::string probe = dir / "probe";
  // O_EXCL with 0666 makes a new file whose mode is exactly what the process mask leaves, the mode
  // write_new_file must reproduce without any execute bit.
  int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  ASSERT_GE(fd, 0);
  close(fd);
  struct stat want;
  ASSERT_EQ(stat(probe.c_str(), &want), 0);
  Bytes data = pattern(10, 0);
  ASSERT_EQ(stub::write_new_file(path.c_str(), data.data(), data.size(), false), stub::WriteResult::ok);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, want.st_mode & 07777);
  EXPECT_EQ(st.st_mode & 0111, 0u);
}

TEST(StubIo, WriteNewFileIntoMissingFolderFails) {
  ScratchDir dir;
  // Missing intermediate folders are not created, and the failure must leave the scratch folder
  // empty.
  std::string path = (dir / "no/such/out.jpg");
  Bytes data = pattern(10, 0);
  EXPECT_EQ(stub::write_new_file(path.c_str(), data.data(), data.size(), false),
            stub::WriteResult::cannot_create);
  EXPECT_TRUE(suite_test::list_folder(dir.path()).empty());
}

}  // namespace
