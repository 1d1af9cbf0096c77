// stub_test_util.h - helpers of the stand-alone programs' tests: a private
// temporary folder, whole-file reads and writes, and running a program with
// an empty environment in a given folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stubtest {

using Bytes = std::vector<uint8_t>;

// A fresh folder under the system temporary folder, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

Bytes read_file(const std::string& path);
void write_file(const std::string& path, const Bytes& data, unsigned mode = 0644);
bool file_exists(const std::string& path);
std::vector<std::string> list_folder(const std::string& path);

// The built program `name` of the build folder (SUITE_BIN_DIR/bin/name).
std::string built_program(const std::string& name);

// stub + zero bytes up to `offset` + data: a program as the watermark tool
// writes it.
Bytes assemble(const Bytes& stub, size_t offset, const Bytes& data);

struct RunResult {
  int status = -1;      // exit status, or -1 when it did not exit normally
  std::string out;      // standard output and standard error together
};

// Runs argv[0] (a path, relative to `folder` when not absolute) with the
// further arguments, in `folder`, with an empty environment, as
// `env -i ./program args...` does.
RunResult run_in(const std::string& folder, const std::vector<std::string>& argv);

}  // namespace stubtest
