// wizard_test_util.cpp - see wizard_test_util.h.
#include "wizard_test_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

namespace wiztest {

std::string to_string(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes to_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

Sandbox::Sandbox() {
  for (const char* sub : {"family", "family/bin", "docs", "data", "temp"}) mkdir(dir.file(sub).c_str(), 0700);
  places.install_folder = dir.file("family/");
  places.documents_folder = dir.file("docs/");
  places.app_data_folder = dir.file("data/");
  places.temp_folder = dir.file("temp/");
}

void Sandbox::install_stubs() const {
  for (const char* name : {"QZtovra.bin", "QZtovra2.bin"})
    stubtest::write_file(places.install_folder + "bin/" + name,
                         stubtest::read_file(stubtest::built_program(name)), 0755);
}

void Sandbox::install_data() const {
  std::filesystem::path built = std::filesystem::path(stubtest::built_program("x")).parent_path().parent_path();
  std::filesystem::copy(built / "qlodata", std::filesystem::path(places.install_folder) / "qlodata",
                        std::filesystem::copy_options::recursive);
}

void Sandbox::write_removal_stub(const Bytes& bytes) const {
  stubtest::write_file(places.removal_stub(), bytes, 0755);
}

void Sandbox::write_extract_stub(const Bytes& bytes) const {
  stubtest::write_file(places.extract_stub(), bytes, 0755);
}

namespace {
void put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, static_cast<uint16_t>(v));
  put16(b, static_cast<uint16_t>(v >> 16));
}
}  // namespace

Bytes one_bit_bmp(int w, int h, const std::function<bool(int, int)>& ink, std::uint32_t info_size) {
  uint32_t stride = static_cast<uint32_t>(((w + 31) / 32) * 4);
  uint32_t offset = 14 + info_size + 8;
  Bytes b = {'B', 'M'};
  put32(b, offset + stride * static_cast<uint32_t>(h));
  put32(b, 0);
  put32(b, offset);
  put32(b, info_size);
  put32(b, static_cast<uint32_t>(w));
  put32(b, static_cast<uint32_t>(h));
  put16(b, 1);
  put16(b, 1);
  put32(b, 0);
  put32(b, stride * static_cast<uint32_t>(h));
  put32(b, 2835);
  put32(b, 2835);
  put32(b, 2);
  put32(b, 0);
  b.resize(14 + info_size, 0);
  put32(b, 0x00000000);  // entry 0: black
  put32(b, 0x00FFFFFF);  // entry 1: white
  for (int y = h - 1; y >= 0; --y) {
    Bytes row(stride, 0);
    for (int x = 0; x < w; ++x)
      if (!ink(x, y)) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

stubtest::RunResult run_program(const std::string& folder, const std::string& name,
                                 const std::vector<std::string>& env, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/env"};
  argv.insert(argv.end(), env.begin(), env.end());
  argv.push_back(stubtest::built_program(name));
  argv.insert(argv.end(), args.begin(), args.end());
  return stubtest::run_in(folder, argv);
}

std::string last_line(const std::string& out) {
  std::string s = out;
  while (!s.empty() && s.back() == '\n') s.pop_back();
  size_t nl = s.rfind('\n');
  return nl == std::string::npos ? s : s.substr(nl + 1);
}

}  // namespace wiztest
