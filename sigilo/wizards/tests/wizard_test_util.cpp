// wizard_test_util.cpp - see wizard_test_util.h.
#include "wizard_test_util.h"

#include "bmp_fixture.h"
#include "wizard_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

namespace wiztest {

// Builds the fixtures the header declares: a Sandbox whose constructor makes its folder tree under
// the scratch folder and points the places at it, helpers that copy built stubs and data into it
// or write stub bytes, a one-bit BMP builder, a runner that starts built programs through
// /usr/bin/env, and helpers for reading output and stamping through a temporary copy.
std::string to_string(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes to_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

Sandbox::Sandbox() {
  // mkdir is not recursive, so "family" must come before "family/bin"; its results are ignored.
  for (const char* sub : {"family", "family/bin", "docs", "data", "temp"}) mkdir((dir / sub).c_str(), 0700);
  // Each folder ends in a slash, so callers join names by plain concatenation, as install_stubs
  // does with "bin/".
  places.install_folder = (dir / "family/");
  places.documents_folder = (dir / "docs/");
  places.app_data_folder = (dir / "data/");
  places.temp_folder = (dir / "temp/");
}

void Sandbox::install_stubs() const {
  for (const char* name : {"QZtovra.bin", "QZtovra2.bin"})
    suite_test::write_file(places.install_folder + "bin/" + name,
                           suite_test::read_file(suite_test::built_program(name)), 0755);
}

void Sandbox::install_data() const {
  // built_program is asked for "x" only for its path; two parent_path steps climb from bin/x to
  // the build folder holding qlodata.
  std::filesystem::path built =
      std::filesystem::path(suite_test::built_program("x")).parent_path().parent_path();
  std::filesystem::copy(built / "qlodata", std::filesystem::path(places.install_folder) / "qlodata",
                        std::filesystem::copy_options::recursive);
}

void Sandbox::write_removal_stub(const Bytes& bytes) const {
  suite_test::write_file(places.removal_stub(), bytes, 0755);
}

void Sandbox::write_extract_stub(const Bytes& bytes) const {
  suite_test::write_file(places.extract_stub(), bytes, 0755);
}

Bytes one_bit_bmp(int w, int h, const std::function<bool(int, int)>& ink, std::uint32_t info_size) {
  suite_test::BmpLayout l;
  l.header = static_cast<int>(info_size);
  l.width = w;
  l.height = h;
  l.bits = 1;
  // Rows are padded to four bytes: w = 10 gives (10 + 31) / 32 * 4 = 4 bytes a row, so h = 3 gives
  // 12.
  l.image_size = static_cast<uint32_t>((w + 31) / 32 * 4 * h);
  l.ppm_x = l.ppm_y = 2835;
  l.colours_used = 2;
  l.palette = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};  // entry 0 black, entry 1 white
  // One palette index per pixel, indexed y * w + x; ink maps to index 0 (black), anything else to
  // 1.
  Bytes px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = ink(x, y) ? 0 : 1;
  return suite_test::bmp_image(l, px);
}

suite_test::CommandResult run_program(const std::string& folder, const std::string& name,
                                      const std::vector<std::string>& env,
                                      const std::vector<std::string>& args) {
  // env takes the NAME=value entries placed before the program path and applies them to the
  // program it starts.
  std::vector<std::string> argv = {"/usr/bin/env"};
  argv.insert(argv.end(), env.begin(), env.end());
  argv.push_back(suite_test::built_program(name));
  argv.insert(argv.end(), args.begin(), args.end());
  return suite_test::run_in(folder, argv);
}

std::string last_line(const std::string& out) {
  std::string s = out;
  while (!s.empty() && s.back() == '\n') s.pop_back();
  size_t nl = s.rfind('\n');
  return nl == std::string::npos ? s : s.substr(nl + 1);
}

std::string listed(sigilo::VwmResult r, jvs_text_list list) {
  return std::to_string(sigilo::CodeOf(r)) + " " +
         (list == JVS_LIST_REMOVAL ? sigilo::CVWMDProfile::GetResultText(r)
                                   : sigilo::CVWMProfile::GetResultText(r));
}

sigilo::VwmResult stamp_copy(sigilo::CVWMProfile& p, const std::string& source, const std::string& out_jpeg,
                             std::string& written_program, const std::string& source_name,
                             const std::string& removal_program) {
  const std::string work = sigilo::make_temp_for(out_jpeg);
  EXPECT_FALSE(work.empty()) << out_jpeg;
  // The source is read in full before StampInto writes, which is why source may be out_jpeg; a
  // failed EXPECT does not stop the stamp.
  EXPECT_TRUE(suite_test::write_file(work, suite_test::read_file(source))) << work;
  return p.StampInto(work, out_jpeg, written_program, source_name, removal_program);
}

}  // namespace wiztest
