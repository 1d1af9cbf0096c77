// qtv_page_test_util.cpp - fixtures of the page generator tests.
#include "qtv_page_test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "cp932.h"
#include "file_io.h"
#include "jpeg_fixture.h"

namespace page_test {

namespace {

// Builds w*h RGB pixels, three bytes each, row by row. Red ramps across x and moves by 40 per
// seed, green ramps down y, and blue is seed*70 cut to a byte, so each seed draws a different
// picture; for seed 1 at x=0 the pixel is red 40, blue 70.
std::vector<uint8_t> Pixels(int w, int h, int seed) {
  std::vector<uint8_t> px(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The size_t casts keep the offset (y*w+x)*3 from being computed in int.
      uint8_t* p = &px[(size_t(y) * w + x) * 3];
      // The & 255 wraps the shifted ramp: with w=160, seed 1 and x=159, 159*255/160 is 253, plus
      // 40 is 293, and 293 & 255 is 37.
      p[0] = uint8_t((x * 255 / w + seed * 40) & 255);
      p[1] = uint8_t(y * 255 / h);
      p[2] = uint8_t(seed * 70);
    }
  return px;
}

}  // namespace

// The out, tmp and src folders are made first; the html folder is made by the recursive copy of
// qtvdata/Html from the suite's binary folder.
Fixture::Fixture(int dev, int width, int height) : device(dev) {
  namespace fs = std::filesystem;
  fs::create_directories(out());
  fs::create_directories(temp());
  fs::create_directories(dir / "src");
  fs::copy(std::string(std::getenv("SUITE_BIN_DIR")) + "/qtvdata/Html", html(), fs::copy_options::recursive);
  // convert carries the device and target size for every added photo, and Job reads the target
  // size back from it.
  convert.device = device;
  convert.SetTargetSize(width, height);
  settings.output_folder = out();
}

// n counts every owned item, including title-only ones, so the k-th item added is drawn as
// src/p<k>.jpg with seed k and gets a distinct picture.
CPhotoItem* Fixture::Add(const std::string& title, PagePictureEncoder encoder) {
  const int n = static_cast<int>(owned.size());
  const std::string src = dir / ("src/p" + std::to_string(n) + ".jpg");
  suite_test::JpegLayout layout;
  layout.width = 160;
  layout.height = 120;
  // EXPECT rather than ASSERT records a failure and still adds the item, so the plan keeps its
  // row.
  EXPECT_TRUE(suite_test::write_jpeg(src, layout, Pixels(160, 120, n)));
  auto item = std::make_unique<CPhotoItem>(src);
  item->SetTitle(title);
  item->SetSettings(&convert);
  // A default-constructed encoder is empty, and then the item keeps its own page-picture encoder.
  if (encoder) item->SetPageEncoder(std::move(encoder));
  // The image information is read before Reconvert, which converts for the target size set in
  // convert.
  EXPECT_TRUE(item->ReadImageInfo());
  EXPECT_TRUE(item->Reconvert(true));
  // items gets the raw pointer before the unique_ptr is moved into owned, which keeps the item
  // alive for the fixture's lifetime.
  items.push_back(item.get());
  owned.push_back(std::move(item));
  return items.back();
}

// No source, settings or conversion: the item only gives the planner a title.
CPhotoItem* Fixture::AddTitleOnly(const std::string& title) {
  auto item = std::make_unique<CPhotoItem>();
  item->SetTitle(title);
  items.push_back(item.get());
  owned.push_back(std::move(item));
  return items.back();
}

// The job points at the fixture's settings and prompter, so it must not be used after the Fixture
// is gone.
qtv::PageJob Fixture::Job() {
  qtv::PageJob job;
  job.items = items;
  job.settings = &settings;
  job.target_width = convert.target_width;
  job.target_height = convert.target_height;
  job.device = device;
  job.temp_folder = temp();
  job.html_folder = html();
  job.prompter = &prompter;
  return job;
}

// FillFileList plans the rows, and CreateFiles writes the files and updates those rows in place;
// the result is copied out only when a pointer is given.
std::vector<qtv::FileRow> Fixture::Run(qtv::CreateResult* result) {
  qtv::PageJob job = Job();
  std::vector<qtv::FileRow> rows = qtv::FillFileList(job);
  qtv::CreateResult r = qtv::CreateFiles(job, rows);
  if (result) *result = r;
  return rows;
}

// On bytes that are not CP932 the test is marked failed and an empty string comes back.
std::string PageUtf8(const std::string& path) {
  std::string bytes = suite_test::read_text(path);
  std::optional<std::string> text = platform::cp932_to_utf8(bytes);
  EXPECT_TRUE(text.has_value()) << path;
  return text.value_or(std::string());
}

// The counter is shared, so copies of the returned encoder count their calls together.
PagePictureEncoder SizedEncoder(std::vector<int> sizes) {
  auto calls = std::make_shared<size_t>(0);
  return [sizes, calls](const std::string&, const dPseudoImage*, std::string& bytes) {
    // The index stops at the last size: for sizes {500, 300}, the calls give 500, 300, 300, ...
    const size_t i = std::min(*calls, sizes.size() - 1);
    ++*calls;
    // The output is that many 'x' bytes, and the same count is returned as the encoded size.
    bytes.assign(size_t(sizes[i]), 'x');
    return sizes[i];
  };
}

}  // namespace page_test
