// launcher.h - the seam for starting programs and opening documents.
//
// Programs are started detached with an argument list, never through a
// shell; documents and URLs go to the desktop's opener. Both return
// non-zero only when the new process really runs the program (the exec
// succeeded), 0 otherwise. No child is left as a zombie.
#pragma once

#include <string>
#include <vector>

namespace platform {

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Starts `program` (an absolute path) with `args` as argv[1..]. A
  // relative, missing or non-executable path gives 0 and starts nothing.
  virtual int start(const std::string& program, const std::vector<std::string>& args) = 0;
  // Opens a document path or a URL with the desktop's opener.
  virtual int open(const std::string& document_or_url) = 0;
};

// The real launcher: double fork, the grandchild belongs to init and runs
// in its own session; the exec result comes back through a close-on-exec
// pipe. The opener is looked up in PATH unless given as an absolute path.
class ProcessLauncher : public Launcher {
 public:
  explicit ProcessLauncher(std::string opener = "xdg-open") : opener_(std::move(opener)) {}
  int start(const std::string& program, const std::vector<std::string>& args) override;
  int open(const std::string& document_or_url) override;

 private:
  std::string opener_;
};

// Whether `path` names a regular file (links followed) that this user may
// execute; false for an empty path, a folder or a missing file.
bool is_executable_file(const std::string& path);

// Looks `name` up in PATH (a name with a '/' is taken as it stands);
// empty when no executable file is found.
std::string find_program(const std::string& name);

}  // namespace platform
