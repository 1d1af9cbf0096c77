// Property records: filling from the codec's information record and
// copying between records.
#include <gtest/gtest.h>

#include "vimageprop.h"

namespace {

// Checks the property records: each class reports its own kind, and set_imageinfo fills fields
// from a dImageInfo of the matching kind. copy_from carries some fields between records and leaves
// others, and both methods refuse a null argument. jpeg_info builds the shared JPEG record:
// resolutions 300 and 150, a five-byte block, one TIFF entry and three EXIF bytes, with the
// sampling pair and the two presence flags chosen by the caller.
dImageInfo jpeg_info(int h, int v, bool tiff, bool exif) {
  dImageInfo info;
  info.kind = dInfoJPEG;
  info.x_resolution = 300, info.y_resolution = 150;
  info.jpeg.mode = 1;
  info.jpeg.h_sampling = h, info.jpeg.v_sampling = v;
  info.jpeg.flag = 1;
  info.jpeg.bytes = {'J', 'F', 'I', 'F', 0};
  info.jpeg.has_tiff = tiff, info.jpeg.has_exif = exif;
  info.jpeg.tiff.entries.push_back(dTagEntry{0x0110, 2, 4, {'c', 'a', 'm', 0}});
  info.jpeg.exif.raw = {1, 2, 3};
  return info;
}

}  // namespace

TEST(Prop, KindsAndDefaults) {
  EXPECT_EQ(vImageProp().type(), vPropBase);
  EXPECT_EQ(vGifProp().type(), vPropGif);
  EXPECT_EQ(vJpegProp().type(), vPropJpeg);
  EXPECT_EQ(vPngProp().type(), vPropPng);
  EXPECT_EQ(vBmpProp().type(), vPropBmp);
  EXPECT_EQ(vTiffProp().type(), vPropTiff);
  EXPECT_EQ(vWmfProp().type(), vPropWmf);
  vGifProp gif;
  EXPECT_EQ(gif.transparent, 1);  // until information says otherwise
  dImageInfo info;
  info.kind = dInfoGIF;
  info.gif.flag = 0x80;
  // Flag 0x80 turns into gif_flag 1 and clears transparent.
  ASSERT_TRUE(gif.set_imageinfo(&info));
  EXPECT_EQ(gif.transparent, 0);
  EXPECT_EQ(gif.gif_flag, 1);
  EXPECT_FALSE(gif.set_imageinfo(nullptr));
  EXPECT_FALSE(gif.copy_from(nullptr));
}

TEST(Prop, JpegSampling) {
  struct Case {
    int h, v, want_h, want_v;
  } cases[] = {{4, 4, 2, 1}, {2, 2, 2, 2}, {1, 1, 1, 1}, {0, 2, 2, 1}, {4, 2, 4, 2}, {3, 3, 2, 1}};
  // The pairs kept as given are 2 × 2, 1 × 1 and 4 × 2; the other cases here, 4 × 4, 0 × 2 and 3 ×
  // 3, all come out as 2 × 1.
  for (const Case& c : cases) {
    vJpegProp p;
    dImageInfo info = jpeg_info(c.h, c.v, false, false);
    ASSERT_TRUE(p.set_imageinfo(&info));
    EXPECT_EQ(p.h_sampling, c.want_h) << c.h << "x" << c.v;
    EXPECT_EQ(p.v_sampling, c.want_v) << c.h << "x" << c.v;
  }
}

TEST(Prop, JpegFromInfo) {
  vJpegProp p;
  dImageInfo info = jpeg_info(2, 2, true, true);
  ASSERT_TRUE(p.set_imageinfo(&info));
  EXPECT_FLOAT_EQ(p.x_resolution, 300);
  EXPECT_FLOAT_EQ(p.y_resolution, 150);
  EXPECT_EQ(p.mode, 1);
  EXPECT_EQ(p.jpeg_flag, 1);
  ASSERT_TRUE(p.block);
  // Five bytes: J, F, I, F and the trailing 0.
  EXPECT_EQ(p.block->size, 5u);
  ASSERT_TRUE(p.tiff && p.exif);
  EXPECT_EQ(p.exif->raw.size(), 3u);
  // Only both together are taken.
  vJpegProp q;
  dImageInfo half = jpeg_info(2, 2, false, true);
  ASSERT_TRUE(q.set_imageinfo(&half));
  EXPECT_FALSE(q.tiff);
  EXPECT_FALSE(q.exif);
}

TEST(Prop, CopiesBetweenKinds) {
  vJpegProp exif_only;
  exif_only.exif = std::make_unique<ExifDirInfo>();
  exif_only.exif->raw = {9, 9};
  exif_only.file_size = 1234;
  ASSERT_TRUE(exif_only.set_bytes(reinterpret_cast<const uint8_t*>("abc"), 3));

  vTiffProp tiff;  // takes each of them by itself
  ASSERT_TRUE(tiff.copy_from(&exif_only));
  ASSERT_TRUE(tiff.exif);
  EXPECT_EQ(tiff.exif->raw, (std::vector<uint8_t>{9, 9}));
  EXPECT_FALSE(tiff.tiff);
  EXPECT_EQ(tiff.file_size, 0);  // never copied
  ASSERT_TRUE(tiff.block);
  EXPECT_EQ(tiff.block->size, 3u);

  vJpegProp jpeg;  // needs both
  ASSERT_TRUE(jpeg.copy_from(&exif_only));
  // With no TIFF part in the source, the JPEG record takes neither part.
  EXPECT_FALSE(jpeg.exif);
  // Once the TIFF record holds a TIFF part as well as its EXIF part, the JPEG copy takes both.
  tiff.tiff = std::make_unique<dTiffInfo>();
  ASSERT_TRUE(jpeg.copy_from(&tiff));
  EXPECT_TRUE(jpeg.exif && jpeg.tiff);

  vGifProp a, b;
  a.gif_flag = 1, a.transparent = 0, a.multi_frame = 1;
  ASSERT_TRUE(b.copy_from(&a));
  EXPECT_EQ(b.gif_flag, 1);
  EXPECT_EQ(b.transparent, 0);
  // The copy leaves multi_frame at its default.
  EXPECT_EQ(b.multi_frame, 0);

  vPngProp p, q;
  dImageInfo info;
  info.kind = dInfoPNG;
  info.png.interlace = 1;
  info.png.text.texts.push_back(dPNGtext{"Title", "x", false});
  ASSERT_TRUE(p.set_imageinfo(&info));
  ASSERT_TRUE(q.copy_from(&p));
  // interlace from the information record reaches interlaced and survives the copy, along with the
  // text list.
  EXPECT_EQ(q.interlaced, 1);
  ASSERT_TRUE(q.text);
  EXPECT_EQ(q.text->texts.at(0).keyword, "Title");

  vImageProp empty;
  // A null pointer or a zero length is refused.
  EXPECT_FALSE(empty.set_bytes(nullptr, 4));
  EXPECT_FALSE(empty.set_bytes(reinterpret_cast<const uint8_t*>("a"), 0));
  EXPECT_TRUE(empty.set_file_size(77));
  EXPECT_EQ(empty.file_size, 77);
}
