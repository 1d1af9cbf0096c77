// own_file_system.cpp - see own_file_system.h.
#include "own_file_system.h"

#include "run_command.h"
#include "scratch_dir.h"

namespace suite_test {

namespace {

// Wraps the text in single quotes and turns each quote inside into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The probe's answer is the same for every row of a test run.
const std::string& cached_problem() {
  // A function-local static is set once, on the first call, so the probe's commands run at most
  // once per test program.
  static const std::string problem = mount_namespace_problem();
  return problem;
}

}  // namespace

std::string mount_namespace_problem(const std::string& wrapper) {
  ScratchDir dir("mount-probe");
  const std::string point = dir / "point";
  const std::string err = dir / "stderr.txt";
  // The folder reaches the inner sh as "$1", with "sh" taking $0, so a path with spaces is not
  // parsed again inside the quoted script; stderr goes to a file so its text can be quoted.
  const std::string probe = (wrapper.empty() ? "" : wrapper + " ") +
                            "unshare -m sh -c 'mount -t tmpfs -o size=4k tmpfs \"$1\" && umount \"$1\"' sh " +
                            shell_quoted(point) + " 2>" + shell_quoted(err);
  CommandResult made = run_command("mkdir " + shell_quoted(point));
  if (made.status != 0) return "no scratch folder for the probe";
  CommandResult r = run_command(probe);
  // Status 0 means both mount and umount worked; the empty answer means no problem.
  if (r.status == 0) return {};
  std::string why = command_output("cat " + shell_quoted(err));
  // When stderr held nothing, the exit status is the only reason given.
  if (why.empty()) why = "unshare -m and mount -t tmpfs exit " + std::to_string(r.status);
  return "no mount namespace with a tmpfs of its own can be made here (" + why + ")";
}

std::string in_own_file_system(const std::string& folder, const std::string& options,
                               const std::string& prepare, const std::string& command) {
  // After mount and prepare, shift drops the folder so "$@" is only the command's words, and exec
  // runs them in place of the shell; empty options give size=1m, an empty prepare the no-op ":".
  std::string inner = "mount -t tmpfs -o " + (options.empty() ? std::string("size=1m") : options) +
                      " tmpfs \"$1\" && { " + (prepare.empty() ? std::string(":") : prepare) +
                      "; } && shift && exec \"$@\"";
  return "unshare -m sh -c " + shell_quoted(inner) + " sh " + shell_quoted(folder) + " " + command;
}

// dd fails once the tmpfs is full; the trailing ":" makes the group succeed anyway, so the command
// still runs.
std::string on_full_disk(const std::string& folder, const std::string& prepare, const std::string& command) {
  // The filler stops at the first block that does not fit: the disk is
  // full, not limited.
  return in_own_file_system(folder, "size=64k",
                            (prepare.empty() ? std::string(":") : prepare) +
                                " && { dd if=/dev/zero of=\"$1/fill\" bs=4k 2>/dev/null; :; }",
                            command);
}

// The remount to read-only comes after prepare, so folders made there exist but cannot be written.
std::string on_read_only_disk(const std::string& folder, const std::string& prepare,
                              const std::string& command) {
  return in_own_file_system(folder, "size=1m",
                            (prepare.empty() ? std::string(":") : prepare) + " && mount -o remount,ro \"$1\"",
                            command);
}

bool OwnFileSystemRows::can_run(const std::string& what) {
  if (cached_problem().empty()) return true;
  why_ = cached_problem();
  left_out_.push_back(what);
  return false;
}

// Joins the rows with ", ": rows "a" and "b" give "rows not run (a, b): " followed by the probe's
// reason.
std::string OwnFileSystemRows::skip_text() const {
  std::string rows;
  for (const std::string& r : left_out_) rows += (rows.empty() ? "" : ", ") + r;
  return "rows not run (" + rows + "): " + why_;
}

}  // namespace suite_test
