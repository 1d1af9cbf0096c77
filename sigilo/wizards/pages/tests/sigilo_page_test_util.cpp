/*
 * Places creates the family, documents, application-data and temporary folders under one scratch
 * folder. FakeHost builds its stamp profile from the memory store on construction and again on
 * each reload(). write_mono_bmp turns an ink predicate into a one-bit BMP file.
 */
#include "sigilo_page_test_util.h"

#include <filesystem>

#include "bmp_fixture.h"
#include "file_io.h"

namespace pagetest {

Places::Places() {
  namespace fs = std::filesystem;
  for (const char* f : {"family", "documents", "appdata", "temp"}) fs::create_directories(dir / f);
  places.install_folder = dir / "family/";
  places.documents_folder = dir / "documents/";
  places.app_data_folder = dir / "appdata/";
  places.temp_folder = dir / "temp/";
}

FakeHost::FakeHost() { reload(); }

// Replacing the unique_ptr destroys the previous profile object, so references obtained earlier
// through vwmProfile() must not be used afterwards.
void FakeHost::reload() { vwm = std::make_unique<sigilo::CVWMProfile>(profile, folders.places); }

bool write_mono_bmp(const std::string& path, int w, int h, bool (*ink)(int, int)) {
  suite_test::BmpLayout layout;
  layout.width = w;
  layout.height = h;
  layout.bits = 1;
  // The two 4-byte palette entries make index 0 black and index 1 white.
  layout.palette = {0, 0, 0, 0, 255, 255, 255, 0};
  std::vector<uint8_t> pixels(std::size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[std::size_t(y) * w + x] = ink(x, y) ? 0 : 1;
  return suite_test::write_file(path, suite_test::bmp_image(layout, pixels));
}

}  // namespace pagetest
