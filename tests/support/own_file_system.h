// own_file_system.h - rows that need a file system of their own: a full
// disk (a small tmpfs filled before the run) or a read-only one, each a
// real file system in a mount namespace made for the one command
// (`unshare -m`, then `mount -t tmpfs`).
//
// Where no mount namespace can be made (an unprivileged container, a
// chroot whose "/" is not a mount point) such a row cannot run; the test
// runs its other rows, then skips, saying which rows and why:
//
//   suite_test::OwnFileSystemRows own;
//   for (const Case& c : cases) {
//     if (c.full_disk && !own.can_run(c.what)) continue;
//     ... suite_test::on_full_disk(run, "mkdir \"$1/out\"", command) ...
//   }
//   SUITE_SKIP_ROWS_WITHOUT_OWN_FILE_SYSTEM(own);  // last: skips, naming them
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace suite_test {

// Why no mount namespace with a tmpfs of its own can be made here: "" when
// one can. The probe runs `unshare -m` and mounts a tmpfs on a scratch
// folder; `wrapper` (fixed test text, "" for none) is put before the probe's
// command, for trying the probe where such rights are taken away.
std::string mount_namespace_problem(const std::string& wrapper = "");

// A shell command line running `command` (fixed test text) in a mount
// namespace of its own, where `folder` (an existing, empty folder) is a
// new tmpfs mounted with `options` ("size=64k", "ro" applied after
// `prepare`). `prepare` is shell text run first inside, with "$1" the
// folder (make the output folders there).
std::string in_own_file_system(const std::string& folder, const std::string& options,
                               const std::string& prepare, const std::string& command);
// ... with `folder` a 64 KiB tmpfs that is full when `command` starts.
std::string on_full_disk(const std::string& folder, const std::string& prepare, const std::string& command);
// ... with `folder` a tmpfs made read-only after `prepare`.
std::string on_read_only_disk(const std::string& folder, const std::string& prepare,
                              const std::string& command);

// The rows of one table test that need their own file system.
class OwnFileSystemRows {
 public:
  // True when the row `what` can run; else it is noted as left out.
  bool can_run(const std::string& what);
  const std::vector<std::string>& left_out() const { return left_out_; }
  // What SUITE_SKIP_ROWS_WITHOUT_OWN_FILE_SYSTEM says: the rows and why.
  std::string skip_text() const;

 private:
  std::vector<std::string> left_out_;
  std::string why_;
};

}  // namespace suite_test

// Ends the test as skipped when rows of `rows` (an OwnFileSystemRows) were
// left out; GTEST_SKIP() returns from the test body, so this is a macro.
#define SUITE_SKIP_ROWS_WITHOUT_OWN_FILE_SYSTEM(rows)                   \
  do {                                                                  \
    if (!(rows).left_out().empty()) GTEST_SKIP() << (rows).skip_text(); \
  } while (0)
