/*
 * Builds a sandbox for the stamp and removal sheets. The constructor creates family/bin,
 * documents, appdata, temp and img folders under one scratch folder and copies the built removal
 * stub into place. services() hands the sheets pointers to the box's own profile, prompter,
 * progress sink and chooser, so the box must outlive any sheet that uses them. item() keeps every
 * thumbnail it makes in owned, and items() lists them in creation order. The free helpers write
 * textured photos and all-ink stamps and list a folder's file names in sorted order.
 */
#include "sheet_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "file_io.h"
#include "image_fixtures.h"
#include "sigilo_page_test_util.h"
#include "vwm_run.h"

namespace sheettest {

namespace fs = std::filesystem;

SheetBox::SheetBox() {
  for (const char* f : {"family/bin", "documents", "appdata", "temp", "img"}) fs::create_directories(dir / f);
  places.install_folder = dir / "family/";
  places.documents_folder = dir / "documents/";
  places.app_data_folder = dir / "appdata/";
  places.temp_folder = dir / "temp/";
  images = dir / "img";
  // The stub is written with mode 0755 so that it can be executed.
  suite_test::write_file(places.removal_stub(),
                         suite_test::read_file(suite_test::built_program("QZtovra.bin")), 0755);
}

sigilo::WizardServices SheetBox::services() {
  sigilo::WizardServices s;
  s.profile = &profile;
  s.places = places;
  s.prompter = &prompts;
  s.progress = &progress;
  s.chooser = &chooser;
  return s;
}

sigilo::CThumbnailItem* SheetBox::item(const std::string& path, int rotation) {
  auto it = std::make_unique<sigilo::CThumbnailItem>(path);
  it->SetTitle(sigilo::FileTitleOf(path));
  // Any result other than 1 is reported with the path, but the item is still kept and returned.
  EXPECT_EQ(it->ReadImageInfo(), 1) << path;
  it->rotation = rotation;
  // The returned raw pointer stays valid only as long as this box and its owned vector.
  owned.push_back(std::move(it));
  return owned.back().get();
}

std::vector<sigilo::CThumbnailItem*> SheetBox::items() const {
  std::vector<sigilo::CThumbnailItem*> v;
  for (const auto& it : owned) v.push_back(it.get());
  return v;
}

std::vector<std::string> SheetBox::prompt_texts() const {
  std::vector<std::string> t;
  for (const platform::Prompt& p : prompts.prompts) t.push_back(p.text);
  return t;
}

void write_photo(const std::string& path, int w, int h, unsigned seed) {
  stubtest::write_jpeg(path, stubtest::textured_rgb(w, h, seed), w, h, 85);
}

void write_png_photo(const std::string& path, int w, int h) {
  stubtest::write_png(path, stubtest::textured_rgb(w, h, 7), w, h);
}

void write_stamp(const std::string& path, int w, int h) {
  // ASSERT_TRUE in a void helper only returns from the helper; the calling test goes on unless it
  // checks for the failure itself.
  ASSERT_TRUE(pagetest::write_mono_bmp(path, w, h, [](int, int) { return true; }));
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // The names are sorted because directory_iterator yields entries in no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace sheettest
