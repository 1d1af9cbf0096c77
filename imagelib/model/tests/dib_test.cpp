// Palette DIB sections, their conversions, transparency classes and the
// holders and resize of vImage.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

#include "kexdib.h"
#include "model_fixtures.h"
#include "vimage.h"

using model_test::Owned;

namespace {

// A w x h pseudo image with a map of count entries (entry k: red k x 10,
// green 200 - k, blue 7, alpha 255); pixel (x, y) has index (x + y) % count
// and alpha 0 where (x + 2y) % 5 == 0.
Owned<dPseudoImage> pseudo(int w, int h, int count, int depth = 8) {
  // Allocates an empty pseudo image, then gives it dimensions, a map and a bit depth; each setup
  // call returns 0 on success.
  Owned<dPseudoImage> img(dCreatePseudoImage());
  EXPECT_EQ(img->set_dimension(w, h, 0), 0);
  dColormap map(count);
  // Entry k is red k x 10, green 200 - k, blue 7, alpha 255, so entry 1 reads (10, 199, 7), which
  // later tests check.
  for (int k = 0; k < count; ++k) map.set(k, uint8_t(k * 10), uint8_t(200 - k), 7, 255);
  EXPECT_EQ(img->set_colormap(map), 0);
  img->bit_depth = depth;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      img->index_at(x, y) = uint8_t((x + y) % count);
      // Every fifth position along x + 2y gets alpha 0: (0,0), (5,0), (3,1) and so on. The fill
      // and transparency tests rely on these pixels.
      img->alpha_at(x, y) = (x + 2 * y) % 5 == 0 ? 0 : 255;
    }
  return img;
}

// A w x h direct image with every pixel red 1, green 2, blue 3 and the given alpha.
Owned<dDirectImage> direct(int w, int h, uint8_t alpha) {
  return Owned<dDirectImage>(dCreateDirectImage(w, h, ARGB{1, 2, 3, alpha}));
}

}  // namespace

// Each row gives a depth, a colour count and a width, then whether create succeeds and the palette
// size expected. A count out of range is clamped at 4 and 8 bits, for example 20 at 4 bits gives
// 16 and 300 at 8 bits gives 256.
TEST(KexDib, CreatePaletteSizesAndRefusals) {
  struct Row {
    int depth, count, width;
    bool ok;
    int palette;
  } rows[] = {
      {1, 0, 10, true, 2},  {1, 77, 10, true, 2},    {4, 20, 10, true, 16},   {4, 0, 10, true, 16},
      {4, 5, 10, true, 5},  {8, 0, 10, true, 256},   {8, 300, 10, true, 256}, {8, 100, 10, true, 100},
      {24, 9, 10, true, 0}, {32, 0, 10, true, 0},    {4, -1, 10, false, 0},   {8, -1, 10, false, 0},
      {3, 0, 10, false, 0}, {2, 0, 10, false, 0},    {0, 0, 10, false, 0},    {8, 0, 0, false, 0},
      {8, 0, -3, false, 0}, {8, 0, 70000, false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.depth << " bits, count " << r.count << ", width " << r.width);
    kexDib dib;
    // All rows use height 3 and bottom-up, with no palette and no bits; a refused row must leave
    // the object empty.
    EXPECT_EQ(dib.create(r.width, 3, r.depth, r.count, nullptr, false, nullptr), r.ok);
    EXPECT_EQ(dib.empty(), !r.ok);
    if (!r.ok) continue;
    EXPECT_EQ(dib.palette_size(), r.palette);
    // clr_important is expected to equal the palette size as well.
    EXPECT_EQ(int(dib.header().clr_important), r.palette);
    EXPECT_EQ(dib.header().size, 40u);
    EXPECT_EQ(dib.header().planes, 1);
    // Bottom-up keeps the height positive.
    EXPECT_EQ(dib.header().height, 3);
  }
  kexDib refused;
  // A zero height is refused just as a zero width is.
  EXPECT_FALSE(refused.create(10, 0, 8, 0, nullptr, false, nullptr));
}

TEST(KexDib, StrideHeaderPaletteAndBits) {
  const struct {
    int depth;
    int stride;
  } strides[] = {{1, 4}, {4, 8}, {8, 12}, {24, 32}, {32, 40}};
  for (const auto& s : strides) {
    kexDib dib;
    ASSERT_TRUE(dib.create(10, 2, s.depth, 0, nullptr, true, nullptr));
    EXPECT_EQ(dib.stride(), s.stride) << s.depth;
    EXPECT_EQ(dib.header().height, -2) << "top-down signs the height";
  }
  // The palette is copied up to its size; slots past it stay zero.
  uint32_t pal[8];
  for (int i = 0; i < 8; ++i) pal[i] = kex_quad(uint8_t(i), 1, 2, uint8_t(100 + i));
  // Width 13 at 4 bits gives a stride of (52 + 31) / 32 x 4 = 8 bytes, so three rows hold 24
  // bytes.
  std::vector<uint8_t> bits(8 * 3);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = uint8_t(i * 3);
  kexDib dib;
  // pal has 8 entries but the count is 5, so only slots 0 to 4 are copied.
  ASSERT_TRUE(dib.create(13, 3, 4, 5, pal, false, bits.data()));
  for (int i = 0; i < 256; ++i) EXPECT_EQ(dib.palette()[i], i < 5 ? pal[i] : 0u) << i;
  EXPECT_EQ(dib.color_count(), 5);
  EXPECT_EQ(std::vector<uint8_t>(dib.bits(), dib.bits() + bits.size()), bits);
  // pixel_address: byte and bit offset of x, y from the top; null outside.
  int bit = -1;
  // Pixel (5, 2) at 4 bits starts 5 x 4 = 20 bits into its row: byte 2, bit 4. Row 2 begins 2 x 8
  // bytes in, counted from the top even though the section is bottom-up.
  EXPECT_EQ(dib.pixel_address(5, 2, &bit), dib.bits() + 2 + 2 * 8);
  EXPECT_EQ(bit, 4);
  // x equal to the width is already outside the picture.
  EXPECT_EQ(dib.pixel_address(13, 0), nullptr);
  EXPECT_EQ(dib.pixel_address(0, -1), nullptr);
  kexDib mono;
  ASSERT_TRUE(mono.create(20, 1, 1, 0, nullptr, false, nullptr));
  // At 1 bit, x = 11 is bit 11 of the row: byte 1, bit 3.
  EXPECT_EQ(mono.pixel_address(11, 0, &bit), mono.bits() + 1);
  EXPECT_EQ(bit, 3);
  EXPECT_EQ(mono.color_count(), 2);
  kexDib rgb;
  ASSERT_TRUE(rgb.create(4, 1, 24, 0, nullptr, false, nullptr));
  EXPECT_EQ(rgb.color_count(), 0);
}

TEST(KexDib, PaletteAlphasAndClasses) {
  kexIndex8bDib dib;
  // kex_quad defaults alpha to 255, so all four entries start opaque.
  uint32_t pal[4] = {kex_quad(1, 1, 1), kex_quad(2, 2, 2), kex_quad(3, 3, 3), kex_quad(4, 4, 4)};
  ASSERT_TRUE(dib.create(2, 2, 4, pal));
  EXPECT_EQ(dib.transparency(), vTransparencyOpaque);
  EXPECT_TRUE(dib.set_entry_alpha(3, 128));
  // Index 4 equals the palette size, so it is outside the palette.
  EXPECT_FALSE(dib.set_entry_alpha(4, 0));
  EXPECT_FALSE(dib.set_entry_alpha(-1, 0));
  EXPECT_EQ(dib.transparency(), vTransparencyBlended);
  // set_transparent_index first restores every alpha to 255, which clears the 128 on entry 3, then
  // zeroes entry 1.
  dib.set_transparent_index(1);
  EXPECT_EQ(dib.transparency(), vTransparencyKeyed);
  EXPECT_EQ(dib.count_transparent(), 1);
  EXPECT_EQ(kex_alpha(dib.palette()[3]), 255);
  // set_opaque returns the palette size, here 4.
  EXPECT_EQ(dib.set_opaque(), 4);
  EXPECT_EQ(dib.count_transparent(), 0);
}

TEST(KexDib, Fill8bit) {
  struct Row {
    const char* name;
    int count;
    int transparent_entry;  // map entry given alpha 0, -1 none
    int mode;
    bool use_alpha;
    int palette;
    // key -1 marks mode 1, where alpha-0 pixels keep the index they had in the image.
    int key;  // index of pixels whose alpha is 0; -1: their own index
  } rows[] = {
      {"appended entry", 4, -1, 0, false, 5, 4},
      {"alpha off ignores the map's alpha 0", 4, 2, 0, false, 5, 4},
      {"first alpha-0 entry", 4, 2, 0, true, 4, 2},
      {"no alpha-0 entry: appended", 4, -1, 3, true, 5, 4},
      {"full map, no alpha-0 entry: index 255", 256, -1, 0, true, 256, 255},
      {"full map with an alpha-0 entry", 256, 17, 2, true, 256, 17},
      {"mode 1 copies every index", 4, -1, 1, false, 4, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Owned<dPseudoImage> img = pseudo(7, 5, r.count);
    // Sets one map entry to alpha 0 before the fill, so rows with use_alpha on can pick that entry
    // as the transparent index.
    if (r.transparent_entry >= 0) img->colormap()[r.transparent_entry].alpha = 0;
    kexIndex8bDib dib;
    ASSERT_TRUE(dib.fill(*img, r.mode, r.use_alpha));
    EXPECT_EQ(dib.width(), 7);
    EXPECT_EQ(dib.height(), 5);
    EXPECT_EQ(dib.palette_size(), r.palette);
    // When a transparent entry is appended it sits at index count, just past the map.
    if (r.palette > r.count) {
      EXPECT_EQ(dib.palette()[r.count], kex_quad(0, 0, 255, 0)) << "appended: blue 255, alpha 0";
    }
    for (int k = 0; k < r.count; ++k) {
      const dColorEntry& e = img->colormap()[k];
      // The map's alpha reaches the palette only with use_alpha; otherwise every copied entry is
      // opaque.
      ASSERT_EQ(dib.palette()[k], kex_quad(e.red, e.green, e.blue, r.use_alpha ? e.alpha : 255)) << k;
    }
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        const int want = img->alpha_at(x, y) == 0 && r.key >= 0 ? r.key : img->index_at(x, y);
        // row(0) is the top row, so image row y compares directly with DIB row y.
        ASSERT_EQ(dib.row(y)[x], want) << x << "," << y;
      }
  }
}

TEST(KexDib, MakeIndexDibDepths) {
  // A 1-bit opaque pseudo image becomes a 1-bit DIB, packed from the most
  // significant bit; with mode 0 it becomes an 8-bit one.
  Owned<dPseudoImage> img = pseudo(11, 3, 2, 1);
  std::unique_ptr<kexIndexDib> one(make_index_dib(img.get(), 1, false));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->depth(), 1);
  EXPECT_EQ(one->palette_size(), 2);
  EXPECT_EQ(one->palette()[1], kex_quad(10, 199, 7, 255));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 11; ++x) {
      int bit = 0;
      const uint8_t* p = one->pixel_address(x, y, &bit);
      // Bit offset 0 is the most significant bit, so shifting by 7 - bit brings that pixel's bit
      // down to bit 0.
      ASSERT_EQ((*p >> (7 - bit)) & 1, img->index_at(x, y)) << x << "," << y;
    }
  // The same image with mode 0 goes to an 8-bit section, whatever its bit depth.
  std::unique_ptr<kexIndexDib> eight(make_index_dib(img.get(), 0, true));
  ASSERT_TRUE(eight);
  EXPECT_EQ(eight->depth(), 8);
  // Keyed: opaque entries, then the given one transparent.
  std::unique_ptr<kexIndexDib> keyed(make_keyed_index_dib(pseudo(4, 4, 6).get(), 3));
  ASSERT_TRUE(keyed);
  EXPECT_EQ(keyed->count_transparent(), 1);
  EXPECT_EQ(kex_alpha(keyed->palette()[3]), 0);
  EXPECT_EQ(make_index_dib(nullptr, 1, false), nullptr);
  Owned<dPseudoImage> empty(dCreatePseudoImage());
  // An image that was never given dimensions is refused just like a null one.
  EXPECT_EQ(make_index_dib(empty.get(), 0, true), nullptr);
}

TEST(KexDib, Mirror) {
  // Width 10: the 1-bit rows end inside their second byte.
  Owned<dPseudoImage> img = pseudo(10, 3, 2, 1);
  for (int mode : {1, 0}) {
    SCOPED_TRACE(mode);
    std::unique_ptr<kexIndexDib> dib(make_index_dib(img.get(), mode, false));
    ASSERT_TRUE(dib);
    ASSERT_EQ(dib->depth(), mode == 1 ? 1 : 8);
    // The picture before and after mirroring is read back as pseudo images, which compares indices
    // without unpacking bits in the test.
    Owned<dPseudoImage> before(dib_to_pseudo_image(dib.get()));
    dib->mirror();
    Owned<dPseudoImage> after(dib_to_pseudo_image(dib.get()));
    ASSERT_TRUE(before && after);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 10; ++x)
        ASSERT_EQ(after->index_at(x, y), before->index_at(9 - x, y)) << x << "," << y;
    if (mode == 1) {
      // Mask 0x3f covers the six low bits of byte 1, which lie past pixel 9; mirroring must not
      // move pixel bits into them.
      EXPECT_EQ(dib->row(0)[1] & 0x3f, 0) << "padding bits stay clear";
    }
  }
}

TEST(KexDib, DibToPseudoAndDirect) {
  // 4 bits, odd width: the last pixel comes from the high nibble.
  uint32_t pal[3] = {kex_quad(10, 20, 30, 255), kex_quad(40, 50, 60, 0), kex_quad(70, 80, 90, 128)};
  // Width 5 at 4 bits gives a stride of (20 + 31) / 32 x 4 = 4, with the high nibble first. Row 0
  // reads 0,1 | 2,0 | 1 and row 1 reads 2,1 | 0,2 | 15.
  const uint8_t bits4[2 * 4] = {0x01, 0x20, 0x10, 0, 0x21, 0x02, 0xf0, 0};
  kexDib dib4;
  ASSERT_TRUE(dib4.create(5, 2, 4, 3, pal, false, bits4));
  Owned<dPseudoImage> p(dib_to_pseudo_image(&dib4));
  ASSERT_TRUE(p);
  ASSERT_EQ(p->width, 5);
  ASSERT_EQ(p->colormap().count(), 3);
  EXPECT_EQ(p->colormap()[2].red, 70);
  EXPECT_EQ(p->colormap()[2].alpha, 128);
  // Each map entry records its own palette index.
  EXPECT_EQ(p->colormap()[2].index, 2);
  const int want[2][5] = {{0, 1, 2, 0, 1}, {2, 1, 0, 2, 15}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) {
      ASSERT_EQ(p->index_at(x, y), want[y][x]) << x << "," << y;
      const int index = want[y][x];
      // An index beyond the palette reads a zero slot (alpha 0).
      ASSERT_EQ(p->alpha_at(x, y), index < 3 ? kex_alpha(pal[index]) : 0) << x << "," << y;
    }
  // Rectangle (3, 1, 5, 5) is clipped to 5 - 3 = 2 columns and 2 - 1 = 1 row. Its pixels are
  // indices 2 and 15, so the second one reads the zero slot and comes out all zero.
  Owned<dDirectImage> d(dib_to_direct_image(&dib4, 3, 1, 5, 5));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->width, 2);
  EXPECT_EQ(d->height, 1);
  const ARGB a = d->at(0, 0), b = d->at(1, 0);
  EXPECT_EQ((std::vector<int>{a.red, a.green, a.blue, a.alpha}), (std::vector<int>{70, 80, 90, 128}));
  EXPECT_EQ((std::vector<int>{b.red, b.green, b.blue, b.alpha}), (std::vector<int>{0, 0, 0, 0}));

  // 1 bit, a rectangle from x = 3: exactly its pixels, most significant bit first.
  const uint8_t bits1[4 * 2] = {0b10110010, 0b11000000, 0, 0, 0b01001101, 0b00100000, 0, 0};
  kexDib dib1;
  // With count 0 at 1 bit the palette size is 2, so only the first two of pal's three slots are
  // copied. The top-down flag changes only the header's sign; the rows are still given top first.
  ASSERT_TRUE(dib1.create(11, 2, 1, 0, pal, true, bits1));
  Owned<dPseudoImage> r(dib_to_pseudo_image(&dib1, 3, 0, 6, 2));
  ASSERT_TRUE(r);
  ASSERT_EQ(r->width, 6);
  ASSERT_EQ(r->height, 2);
  const int want1[2][6] = {{1, 0, 0, 1, 0, 1}, {0, 1, 1, 0, 1, 0}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(r->index_at(x, y), want1[y][x]) << x << "," << y;

  struct Refused {
    const char* name;
    int x, y, w, h;
  } refused[] = {{"right of the picture", 11, 0, 2, 2}, {"above it", 0, -5, 3, 5}};
  for (const Refused& f : refused)
    EXPECT_EQ(dib_to_pseudo_image(&dib1, f.x, f.y, f.w, f.h), nullptr) << f.name;
  kexDib rgb;
  ASSERT_TRUE(rgb.create(2, 2, 24, 0, nullptr, false, nullptr));
  EXPECT_EQ(dib_to_direct_image(&rgb), nullptr);
  EXPECT_EQ(dib_to_pseudo_image(nullptr), nullptr);
}

TEST(PixelTransparency, Classes) {
  struct Row {
    const char* name;
    std::vector<uint8_t> alphas;
    int cls;
  } rows[] = {
      {"all opaque", {255, 255, 255, 255}, 1},
      {"0 and 255", {255, 0, 255, 0}, 2},
      {"one between", {0, 255, 255, 1}, 3},
      {"254 first", {254, 0, 0, 0}, 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The same four alphas are placed in a direct image, a pseudo image and a quad array. All
    // three scans, and vImage's computed class, must agree.
    Owned<dDirectImage> d(dCreateDirectImage(2, 2, ARGB{0, 0, 0, 255}));
    Owned<dPseudoImage> p = pseudo(2, 2, 3);
    std::vector<uint32_t> quads;
    for (int i = 0; i < 4; ++i) {
      d->at(i % 2, i / 2).alpha = r.alphas[size_t(i)];
      p->alpha_at(i % 2, i / 2) = r.alphas[size_t(i)];
      quads.push_back(kex_quad(9, 9, 9, r.alphas[size_t(i)]));
    }
    EXPECT_EQ(pixel_transparency(*d), r.cls);
    EXPECT_EQ(pixel_transparency(*p), r.cls);
    EXPECT_EQ(pixel_transparency(quads.data(), 4), r.cls);
    vImage v;
    // Class 0 passed to set_image lets vImage compute the class from the pixels.
    ASSERT_TRUE(v.set_image(dCreateDirectImage(d.get()), 0, 0, 0, 0, 0));
    EXPECT_EQ(v.transparency(), r.cls);
  }
}

TEST(VImage, SettersPlaceAndClearOnFailure) {
  vImage v;
  int w = -1, h = -1;
  // Arguments after the image: class 0, offsets 3 and 4, canvas 5 x 50. Width 5 is below 3 + 10,
  // so the canvas comes out 13 wide; 50 already covers 4 + 6 rows.
  ASSERT_TRUE(v.set_image(direct(10, 6, 255).release(), 0, 3, 4, 5, 50));
  v.size(w, h);
  EXPECT_EQ(w, 13);
  EXPECT_EQ(h, 50);
  EXPECT_EQ(v.image_width(), 10);
  EXPECT_EQ(v.offset_y(), 4);
  EXPECT_FALSE(v.is_dib());
  // A given class is kept, not recomputed.
  ASSERT_TRUE(v.set_image(direct(2, 2, 255).release(), 3, 0, 0, 0, 0));
  EXPECT_EQ(v.transparency(), 3);

  Owned<dPseudoImage> p = pseudo(8, 4, 6);
  // Mode 0 with use_alpha on gives a DIB. pseudo's alpha-0 pixels get a transparent index, so the
  // palette is keyed.
  ASSERT_TRUE(v.set_pseudo_image(p.get(), 0, true, 0, 0, 0, 0));
  EXPECT_TRUE(v.is_dib());
  EXPECT_EQ(v.transparency(), vTransparencyKeyed);
  Owned<dPseudoImage> back(v.to_pseudo_image());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 8);
  Owned<dDirectImage> promoted(v.to_direct_image());
  ASSERT_TRUE(promoted);
  // Pixel (1, 0) has index 1 and alpha 255, and entry 1 has red 10.
  EXPECT_EQ(promoted->at(1, 0).red, 10);

  struct Failure {
    const char* name;
    std::function<bool(vImage&)> set;
  } failures[] = {
      {"null direct image", [](vImage& x) { return x.set_image(nullptr, 1, 0, 0, 0, 0); }},
      {"empty direct image", [](vImage& x) { return x.set_image(dCreateDirectImage(), 1, 0, 0, 0, 0); }},
      {"canvas beyond int",
       [](vImage& x) { return x.set_image(direct(4, 4, 255).release(), 1, INT_MAX - 1, 0, 0, 0); }},
      {"empty pseudo image",
       [](vImage& x) {
         Owned<dPseudoImage> e(dCreatePseudoImage());
         return x.set_pseudo_image(e.get(), 1, false, 0, 0, 0, 0);
       }},
      {"null DIB", [](vImage& x) { return x.set_dib(nullptr, 0, 0, 0, 0); }},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.name);
    // A loaded picture is put back before each failing call, so the checks below show that the
    // failure cleared it.
    ASSERT_TRUE(v.set_pseudo_image(p.get(), 1, false, 1, 1, 0, 0));
    EXPECT_FALSE(f.set(v));
    EXPECT_FALSE(v.loaded());
    v.size(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(v.image(), nullptr);
    EXPECT_EQ(v.dib(), nullptr);
    EXPECT_EQ(v.transparency(), 0);
    EXPECT_EQ(v.to_image(), nullptr);
  }
}

TEST(VImage, Resize) {
  struct Row {
    const char* name;
    bool dib;
  } rows[] = {{"direct", false}, {"palette DIB", true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    vImage v;
    Owned<dPseudoImage> p = pseudo(10, 10, 4);
    if (r.dib)
      ASSERT_TRUE(v.set_pseudo_image(p.get(), 0, true, 3, 3, 100, 50));
    else
      ASSERT_TRUE(v.set_image(direct(10, 10, 255).release(), 0, 3, 3, 100, 50));
    // Halving the 100 x 50 canvas to 50 x 25 scales the 10 x 10 image to 5 x 5. Offset 3 x 0.5 =
    // 1.5 is expected as 2.
    ASSERT_TRUE(v.resize(50, 25));
    int w = 0, h = 0;
    v.size(w, h);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 25);
    EXPECT_EQ(v.image_width(), 5);
    EXPECT_EQ(v.image_height(), 5);
    EXPECT_EQ(v.offset_x(), 2);
    EXPECT_EQ(v.offset_y(), 2);
    EXPECT_EQ(v.is_dib(), r.dib);
    if (r.dib) {
      // The DIB keeps its keyed palette through the resize.
      EXPECT_EQ(v.transparency(), vTransparencyKeyed);
    }
    EXPECT_FALSE(v.resize(-1, 10));
    // A 1 x 1 canvas scales the 10-pixel image by 1/100, leaving nothing of the picture.
    EXPECT_FALSE(v.resize(1, 1)) << "nothing of the picture would be left";
    EXPECT_TRUE(v.loaded()) << "a refused resize keeps the picture";
  }
  vImage empty;
  EXPECT_FALSE(empty.resize(10, 10));
}

TEST(VQuadTable, FromColormap) {
  vQuadTable t;
  // One entry is below the minimum of 2, so the table stays at count 0.
  EXPECT_FALSE(t.set_from_colormap(dColormap(1)));
  EXPECT_EQ(t.count, 0);
  dColormap map(2);
  // set takes index, red, green, blue, alpha; slot 2 lies past the count of 2 and stays zero.
  map.set(1, 1, 2, 3, 4);
  EXPECT_TRUE(t.set_from_colormap(map));
  EXPECT_EQ(t.count, 2);
  EXPECT_EQ(t.quads[1], kex_quad(1, 2, 3, 4));
  EXPECT_EQ(t.quads[2], 0u);
}
