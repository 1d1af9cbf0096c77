/*
 * Implements the helpers declared in test_helpers.h. Scratch makes a uniquely named temporary
 * folder with mkdtemp and deletes it, contents included, when it is destroyed. read_all and
 * write_all move whole files as bytes, exists tests a path with stat, and output_of runs a shell
 * command and collects what it prints.
 */
#include "test_helpers.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

namespace qtvtest {

Scratch::Scratch() {
  std::string tmpl = std::filesystem::temp_directory_path().string() + "/qtvcoreXXXXXX";
  // If mkdtemp fails, path_ stays empty, the destructor removes nothing, and operator/ then yields
  // "/name".
  if (char* d = mkdtemp(tmpl.data())) path_ = d;
}

Scratch::~Scratch() {
  std::error_code ec;
  // The error_code overload of remove_all reports failures in ec instead of throwing, so the
  // destructor cannot throw.
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::vector<uint8_t> read_all(const std::string& path) {
  std::vector<uint8_t> out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened gives an empty vector, which looks the same as an empty file.
  if (!f) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

bool write_all(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose is checked as well as fwrite, because buffered bytes may only fail to write when the
  // file is closed.
  return std::fclose(f) == 0 && ok;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string output_of(const std::string& command) {
  std::string out;
  // Appending 2>&1 merges standard error into the captured text.
  std::FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace qtvtest
