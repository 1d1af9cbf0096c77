// qtv_page_test_util.h - fixtures of the page generator tests: photo items of
// JPEG sources drawn at test time, a job over scratch folders, the pages'
// text back in UTF-8.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "convert_settings.h"
#include "page_generator.h"
#include "photo_item.h"
#include "prompter.h"
#include "recording_prompter.h"
#include "scratch_dir.h"

namespace page_test {

// A scratch folder with out/ (O), tmp/ (T) and html/ (H, the build's
// qtvdata/Html templates copied), the settings and a job over them.
struct Fixture {
  explicit Fixture(int device = DEVICE_IMODE, int width = 96, int height = 72);

  // Adds a photo titled `title` from a JPEG drawn for it, converted for the
  // target; `encoder` (when set) replaces its page-picture encoder.
  CPhotoItem* Add(const std::string& title, PagePictureEncoder encoder = {});
  // A photo with a title and no picture: enough for the plan.
  CPhotoItem* AddTitleOnly(const std::string& title);

  qtv::PageJob Job();
  std::vector<qtv::FileRow> Plan() { return qtv::FillFileList(Job()); }
  // Plans and writes; the rows as they end.
  std::vector<qtv::FileRow> Run(qtv::CreateResult* result = nullptr);

  std::string out() const { return dir / "out/"; }
  std::string temp() const { return dir / "tmp/"; }
  std::string html() const { return dir / "html/"; }

  suite_test::ScratchDir dir{"pages"};
  CConvertSettings convert;
  qtv::CWebCreateSettings settings;
  platform::RecordingPrompter prompter;
  std::vector<std::unique_ptr<CPhotoItem>> owned;
  std::vector<CPhotoItem*> items;
  int device;
};

// The bytes of a page file in UTF-8 (iconv's CP932); fails the test when
// they are no CP932.
std::string PageUtf8(const std::string& path);
// An encoder that writes `sizes[i]` bytes at its i-th call (the last size
// repeated), to steer the byte-limit ladder.
PagePictureEncoder SizedEncoder(std::vector<int> sizes);

}  // namespace page_test
