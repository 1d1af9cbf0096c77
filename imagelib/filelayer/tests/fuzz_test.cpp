// Mutation runs over the outside input the file layer reads itself or hands
// to its readers: BMP files and MIF containers (EXIF segments are run in
// exif_test.cpp). Fixed seeds and bounded counts; every pixel of a returned
// picture is read so the sanitizers see it.
#include "image_file.h"
#include "file_io.h"
#include "run_command.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <random>

using suite_test::read_file;
using suite_test::run_command;
using suite_test::ScratchDir;
using suite_test::write_file;

namespace {

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Reads every byte of a picture and checks its claimed size.
void Touch(const dDirectImage* image, uint64_t& sum) {
  // A null picture is a file the reader refused; there is nothing to check.
  if (!image) return;
  ASSERT_GT(image->width, 0);
  ASSERT_GT(image->height, 0);
  // The pixel count is taken in int64 so a huge claimed size is compared, not wrapped.
  ASSERT_LE(int64_t(image->width) * image->height, dMaxImagePixels);
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      const ARGB p = image->at(x, y);
      sum += p.red + p.green + p.blue + p.alpha;
    }
}

// Works on its own copy: 1 to 4 edits, with cases 0 and 3 kept within the first header_bytes
// bytes.
std::vector<uint8_t> Mutate(std::vector<uint8_t> b, std::mt19937& gen, size_t header_bytes) {
  const int edits = 1 + int(gen() % 4);
  // Truncation can leave no bytes, and the modulo by b.size() would then divide by zero, so the
  // edits stop there.
  for (int e = 0; e < edits && !b.empty(); ++e) {
    switch (gen() % 5) {
      case 0:  // a byte of the header
        b[gen() % std::min(b.size(), header_bytes)] = uint8_t(gen());
        break;
      case 1:  // any byte
        b[gen() % b.size()] = uint8_t(gen());
        break;
      case 2:  // truncation
        b.resize(gen() % b.size());
        break;
      case 3: {  // a 32-bit field set to an extreme
        const size_t i = gen() % std::min(b.size(), header_bytes);
        const uint32_t values[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x10000};
        const uint32_t v = values[gen() % 6];
        // Written little-endian, with the bytes that would fall past the end of the data dropped.
        for (size_t k = 0; k < 4 && i + k < b.size(); ++k) b[i + k] = uint8_t(v >> (8 * k));
        break;
      }
      case 4:  // garbage appended
        for (int k = 0; k < 16; ++k) b.push_back(uint8_t(gen()));
        break;
    }
  }
  return b;
}

// MIF chunk lengths are big-endian.
void Put32BE(std::vector<uint8_t>& b, uint32_t v) {
  b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

}  // namespace

TEST(FileLayerFuzz, MutatedBmpFiles) {
  ScratchDir dir;
  std::vector<std::vector<uint8_t>> seeds;
  // True colour, two palette sizes, 1-bit and RLE-compressed palette files, all 13 x 7.
  const char* kinds[] = {
      "-type TrueColor BMP3:", "-colors 200 -type Palette BMP3:", "-colors 12 -type Palette BMP3:",
      "-monochrome BMP3:", "-colors 12 -type Palette -compress RLE BMP3:"};
  for (const char* kind : kinds) {
    const std::string path = dir / "seed.bmp";
    ASSERT_EQ(run_command("convert -size 13x7 gradient:red-blue " + std::string(kind) + Quote(path)).status,
              0);
    seeds.push_back(read_file(path));
  }
  std::mt19937 gen(108);
  uint64_t sum = 0;
  int loaded = 0;
  for (int n = 0; n < 300; ++n) {
    const auto bytes = Mutate(seeds[n % seeds.size()], gen, 64);
    const std::string path = dir / "m.bmp";
    write_file(path, bytes);
    dImageInfo info;
    // The results are ignored; these calls only have to neither crash nor read outside the data.
    ReadImageInfo(info, path);
    GetImageTypeCode(path);
    // n % 4 cycles the rotation through 0..3 over a 16 x 16 box.
    dImagePtr<dDirectImage> image(LoadImageFitted(path, 16, 16, Fit::when_larger, int(n % 4)));
    Touch(image.get(), sum);
    loaded += image != nullptr;
    image.reset(ReadBmpForPreview(path));
    Touch(image.get(), sum);
  }
  // At least one mutation must still load, or readers that refuse every file would also pass.
  EXPECT_GT(loaded, 0);
  RecordProperty("pixel_sum", std::to_string(sum));
}

TEST(FileLayerFuzz, MutatedMifContainers) {
  ScratchDir dir;
  ASSERT_EQ(run_command("convert -size 11x9 gradient:red-blue " + Quote(dir / "s.png")).status, 0);
  const auto png = read_file(dir / "s.png");
  // Signature, then chunks of a 32-bit length, a four-letter tag and the data: MHDR of 4 bytes,
  // IPNG holding the PNG, tEXt of 3 bytes, MEND of 0.
  std::vector<uint8_t> seed = {'M', 'I', 'M', 'G', 0x0D, 0x0A, 0x1A, 0x00, 0, 0,
                               0,   4,   'M', 'H', 'D',  'R',  0,    0,    0, 0};
  Put32BE(seed, uint32_t(png.size()));
  seed.insert(seed.end(), {'I', 'P', 'N', 'G'});
  seed.insert(seed.end(), png.begin(), png.end());
  Put32BE(seed, 3);
  seed.insert(seed.end(), {'t', 'E', 'X', 't', 'a', 'b', 'c'});
  Put32BE(seed, 0);
  seed.insert(seed.end(), {'M', 'E', 'N', 'D'});

  std::mt19937 gen(2108);
  uint64_t sum = 0;
  int loaded = 0;
  for (int n = 0; n < 300; ++n) {
    // Run 0 reads the seed unmutated, so at least one load is expected.
    const auto bytes = n == 0 ? seed : Mutate(seed, gen, 48);
    const std::string path = dir / "m.mif";
    write_file(path, bytes);
    dImageInfo info;
    // For every mutation the information read must succeed as type 21, as for the broken .mif in
    // the type test.
    ASSERT_EQ(ReadImageInfo(info, path), 0);
    ASSERT_EQ(info.type, 21);
    const dImagePtr<dDirectImage> image(ReadMifImage(path, 0, 0));
    Touch(image.get(), sum);
    if (image) {
      ++loaded;
      // A picture that loads must match the width the information read gave.
      EXPECT_EQ(image->width, info.width);
    }
  }
  EXPECT_GT(loaded, 0);
  // Publishing the sum keeps the pixel reads in use.
  RecordProperty("pixel_sum", std::to_string(sum));
}
