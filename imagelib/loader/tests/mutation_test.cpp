// Every reader of the front end against damaged input, by path and from
// memory: fixed seed, bounded counts, a pixel limit. Each mutant must give
// a loaded picture within the limit that draws, or a failure with nothing
// loaded; ASan/UBSan catch the rest.
#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "file_io.h"
#include "jpeg_fixture.h"
#include "loader_fixtures.h"
#include "mif.h"
#include "png_fixture.h"
#include "run_command.h"
#include "scratch_dir.h"
#include "vgeneric.h"
#include "wmf_fixtures.h"

using namespace suite_test;
using namespace loader_test;

namespace {

// Builds one small valid file per format, then for each seed makes 120 mutants from a single
// generator. Each mutant is loaded into two fresh readers, one by path and one from memory, both
// capped at kPixelLimit (1 << 20 = 1,048,576 pixels), and check holds each load to its rule. The
// generator is shared across seeds, so every later seed's mutants depend on the seed order and on
// all earlier draws: adding a seed or changing mutate changes the whole run.
constexpr int64_t kPixelLimit = int64_t(1) << 20;

struct Seed {
  std::string name;
  std::vector<uint8_t> bytes;
  size_t keep = 0;  // leading bytes left alone (metafile frames: a mutated
                    // frame only makes a large, slow, valid picture)
};

std::vector<Seed> seeds(const ScratchDir& dir) {
  std::vector<Seed> out;
  JpegLayout jl;
  jl.width = 24, jl.height = 16;
  // 24 × 16 × 3 = 1152 samples, one per channel; i * 13 wraps modulo 256 to give varied values.
  std::vector<uint8_t> samples(size_t(24 * 16 * 3));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 13);
  out.push_back({"a.jpg", encode_jpeg(jl, samples)});
  BmpLayout bl;
  bl.width = 7, bl.height = 5, bl.bits = 8;
  for (int i = 0; i < 16; ++i) bl.palette.insert(bl.palette.end(), {uint8_t(i * 9), uint8_t(i), 40, 0});
  bl.colours_used = 16;
  // 35 = 7 × 5 palette indices, one byte per pixel at 8 bits, all pointing at entry 3.
  out.push_back({"a.bmp", bmp_image(bl, std::vector<uint8_t>(35, 3))});
  PngLayout pl;
  pl.width = 6, pl.height = 4, pl.colour_type = 3;
  pl.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  pl.palette_alpha = {255, 0};
  // One index byte per pixel for 6 × 4 = 24 pixels, cycling 0, 1, 2 over the three palette
  // entries.
  std::vector<uint8_t> rows(24);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i % 3);
  const std::vector<uint8_t> png = encode_png(pl, rows);
  out.push_back({"a.png", png});
  out.push_back({"still.gif", gif_file(12, 10, gif_map(4), {gif_page(2, 1, 8, 7, 4)})});
  GifPage first = gif_page(1, 1, 10, 8, 8);
  first.transparent = 2;
  out.push_back({"anim.gif", gif_file(12, 10, gif_map(8),
                                      {first, gif_page(0, 0, 4, 4, 8, 1), gif_page(2, 2, 5, 5, 8, 2)})});
  out.push_back({"a.xbm", [] {
                   const char* t =
                       "#define t_width 12\n#define t_height 3\nstatic short t_bits[] = {\n"
                       "0x0001, 0x0800, 0x1234, 0xabcd, 0xffff, 0x0f0f };\n";
                   return std::vector<uint8_t>(t, t + std::strlen(t));
                 }()});
  out.push_back({"a.emf", wmftest::all_fixtures()[0].bytes, 88});
  out.push_back({"a.wmf", wmftest::wmf_polypoly(1), 40});
  std::vector<uint8_t> mif(mif_signature, mif_signature + 16);
  // Each value is pushed high byte first, so the two 32-bit fields after the 16-byte signature are
  // big-endian: 0, then the PNG's length.
  for (uint32_t v : {0u, uint32_t(png.size())})
    for (int i = 3; i >= 0; --i) mif.push_back(uint8_t(v >> (8 * i)));
  mif.insert(mif.end(), {'I', 'P', 'N', 'G'});
  mif.insert(mif.end(), png.begin(), png.end());
  out.push_back({"a.mif", mif});
  EXPECT_TRUE(write_file(dir / "src.png", png));
  // The TIFF seed comes from ImageMagick's convert run on the PNG seed, so the test needs that
  // tool on the path.
  EXPECT_EQ(run_command("cd '" + dir.path() + "' && convert src.png -type Palette pal.tif").status, 0);
  out.push_back({"pal.tif", read_file(dir / "pal.tif")});
  return out;
}

// Makes one to four edits, each at an offset in [keep, size): with 100 bytes and keep 40, at is 40
// + r % 60, from 40 to 99. A truncation can cut the file back to keep bytes, which ends the loop
// early, but it never reaches into the kept prefix.
std::vector<uint8_t> mutate(const Seed& seed, std::mt19937& rng) {
  std::vector<uint8_t> b = seed.bytes;
  const int edits = 1 + int(rng() % 4);
  for (int e = 0; e < edits && b.size() > seed.keep; ++e) {
    const size_t at = seed.keep + rng() % (b.size() - seed.keep);
    switch (rng() % 5) {
      case 0:
        b[at] ^= uint8_t(1 << (rng() % 8));
        break;
      case 1:
        b[at] = uint8_t(rng());
        break;
      case 2:
        b[at] = (rng() & 1) ? 0xFF : 0x00;
        break;
      case 3:
        b.resize(at);
        break;
      case 4:
        b.insert(b.begin() + long(at), uint8_t(rng()));
        break;
    }
  }
  return b;
}

// A load's result must agree with is_loaded. A failed load must report width 0, and a successful
// one a positive size that can be drawn into a 24 × 20 target and then resized.
void check(vGeneric& g, bool loaded, const std::string& what) {
  ASSERT_EQ(loaded, g.is_loaded()) << what;
  int w = 0, h = 0;
  g.size(w, h);
  if (!loaded) {
    ASSERT_EQ(w, 0) << what;
    return;
  }
  ASSERT_GT(w, 0) << what;
  ASSERT_GT(h, 0) << what;
  QImage target(24, 20, QImage::Format_RGB32);
  target.fill(0);
  g.draw(target, 0, 0, 24, 20, 0, 0, true, 2, false);
  // A tiny page on a huge screen may scale to nothing: then resize fails,
  // but never leaves an animation behind.
  g.resize(5, 4);
  ASSERT_FALSE(g.is_animated()) << what;
}

}  // namespace

TEST(Mutation, EveryFormat) {
  ScratchDir dir("loader_mutation");
  std::mt19937 rng(2222);
  for (const Seed& seed : seeds(dir)) {
    // An empty seed would leave mutate nothing to change, so it stops the run.
    ASSERT_FALSE(seed.bytes.empty()) << seed.name;
    for (int n = 0; n < 120; ++n) {
      const std::vector<uint8_t> bytes = mutate(seed, rng);
      const std::string what = seed.name + " mutant " + std::to_string(n);
      // Each mutant overwrites a file with the seed's name, so the by-path read sees the seed's
      // extension.
      const std::string path = dir / seed.name;
      ASSERT_TRUE(write_file(path, bytes));
      vGeneric by_path;
      by_path.set_max_pixels(kPixelLimit);
      check(by_path, by_path.read_file(path.c_str()), what + " by path");
      vGeneric by_memory;
      by_memory.set_max_pixels(kPixelLimit);
      check(by_memory, by_memory.read_memory(bytes.data(), bytes.size()), what + " from memory");
    }
  }
}
