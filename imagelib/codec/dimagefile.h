// File objects of the codec layer: one object per read or write.
//
// Reading: construct, attach progress (set_monitor_arg), set options, then
// read(path) or read(bytes, size). A result above 0 is success; the decoded
// picture is then in `image` (a dDirectImage, or a dPseudoImage for palette
// formats) and `owned` says the object frees it. A caller that takes the
// picture over clears both. get_imageinfo gives 0 on success.
//
// Writing: set_image(image, borrow), options, write(FILE*) or write(path).
// The result is the number of bytes written (above 0), or a negative code.
//
// Probes: dImageFile::read_filetype gives a type code (1 BMP, 2 GIF, 3 JPEG,
// 4 TIFF, 5 FlashPix, 6 Photo CD, 7 PNG), -1 when not recognised, -2010
// when the file cannot be read. dImageFile::read_imageinfo fills a
// dImageInfo from the file's headers without decoding the pixels.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dimage.h"

// Type codes of read_filetype.
enum dFileType : int {
  dFileUnknown = -1,
  dFileBMP = 1,
  dFileGIF = 2,
  dFileJPEG = 3,
  dFileTIFF = 4,
  dFileFPX = 5,
  dFilePCD = 6,
  dFilePNG = 7,
};

// A seekable read-only byte stream (TIFF readers accept one).
class IOData {
 public:
  virtual ~IOData() = default;
  // Bytes copied (0 at the end).
  virtual size_t read(void* dst, size_t len) = 0;
  // origin 0 = from start, 1 = from current, 2 = from end; gives 0 or -1.
  virtual int seek(int64_t offset, int origin) = 0;
  virtual int64_t tell() = 0;
};

// Reads a whole file, at most max_bytes; false when it cannot be read.
bool dReadWholeFile(const char* path, std::vector<uint8_t>& out, size_t max_bytes = size_t(1) << 31);

class dImageFile : public dMonitorBase {
 public:
  dImageFile() = default;
  virtual ~dImageFile();
  dImageFile(const dImageFile&) = delete;
  dImageFile& operator=(const dImageFile&) = delete;

  virtual int read(const char* path);
  virtual int read(const uint8_t* data, size_t size) = 0;
  // 0 on success; the information of the last read.
  virtual int get_imageinfo(dImageInfo& info) const;

  // The picture to write. With borrow set the object only refers to it (the
  // caller keeps it alive until write returns); otherwise it takes a copy.
  // Either way the caller still owns and frees its image. 0 on success.
  int set_image(const dImage* img, bool borrow);
  int write(std::FILE* f);
  int write(const char* path);

  // A lower pixel limit than dMaxImagePixels for this object (0 = none).
  void set_max_pixels(int64_t n) { max_pixels_ = n; }

  // Frees the decoded picture when owned and clears both.
  void release_image();

  static int read_filetype(const char* path);
  static int read_filetype(const uint8_t* data, size_t size);
  // 0 on success; probes the type and fills the record from the headers.
  static int read_imageinfo(dImageInfo& info, const char* path);
  static int read_imageinfo(dImageInfo& info, const uint8_t* data, size_t size);

  dImage* image = nullptr;  // decoded picture
  bool owned = false;       // the object frees `image`
  int status = 0;           // last result code
  int mode = 0;             // kept for callers; reading does not depend on it

 protected:
  // Encodes the picture set with set_image into bytes; 0 or a code.
  virtual int encode(const dImage& img, std::vector<uint8_t>& out);
  // Sets `image` to a new picture (owned); frees any earlier one.
  void take(dImage* img);
  int check_dimension(int64_t w, int64_t h) const { return dCheckDimension(w, h, max_pixels_); }

  dImageInfo info_;
  int64_t max_pixels_ = 0;
  const dImage* out_image_ = nullptr;
  std::unique_ptr<dImage> out_copy_;
};

// ---------------------------------------------------------------- BMP

class dBMPImageFile : public dImageFile {
 public:
  using dImageFile::read;
  int read(const uint8_t* data, size_t size) override;
  // 24 (default) or 32 for direct pictures; pseudo pictures are written at
  // 8 bits whatever is set.
  void set_bit_count(int bits) { bit_count_ = bits; }
  static int read_imageinfo(dImageInfo& info, const char* path);
  static int read_imageinfo(dImageInfo& info, const uint8_t* data, size_t size);

 protected:
  int encode(const dImage& img, std::vector<uint8_t>& out) override;

 private:
  int bit_count_ = 24;
};

// ---------------------------------------------------------------- JPEG

class dJPGImageFile : public dImageFile {
 public:
  using dImageFile::read;
  int read(const uint8_t* data, size_t size) override;
  // Decode at 1/n size: n = 1, 2, 4 or 8 (others: 1).
  void set_dec_scale(int n) { dec_scale_ = (n == 2 || n == 4 || n == 8) ? n : 1; }
  // Chroma sampling of written colour files (luma factors; 1x1 for grey).
  void set_sample_factor(int h, int v) {
    h_samp_ = h;
    v_samp_ = v;
  }
  // Quality shift s writes at IJG quality 100 - s (10 gives 90).
  void set_quality_shift(int s) { quality_ = s < 0 ? 100 : (s > 99 ? 1 : 100 - s); }
  void set_quality(int q) { quality_ = q < 1 ? 1 : (q > 100 ? 100 : q); }
  int quality() const { return quality_; }
  static int read_imageinfo(dImageInfo& info, const char* path);
  static int read_imageinfo(dImageInfo& info, const uint8_t* data, size_t size);
  // Rewrites a JPEG (progressive, arithmetic-coded or any other kind
  // libjpeg reads) as one sequential scan with the standard Huffman tables,
  // keeping its quantised coefficients, sampling, tables of quantisers and
  // its APPn and comment markers: decoded, it gives the same pixels. 1 and
  // the file in out; else a failure code: dErrTooManyScans or dErrTooLarge
  // (past the bounds of base_jpeg.h), dErrNoMemory, or dErrFormat when
  // libjpeg cannot read the data as coefficients.
  static int transcode_baseline(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

 protected:
  int encode(const dImage& img, std::vector<uint8_t>& out) override;

 private:
  int dec_scale_ = 1;
  int h_samp_ = 2, v_samp_ = 2;
  int quality_ = 90;
};

// ---------------------------------------------------------------- PNG

class dPNGImageFile : public dImageFile {
 public:
  using dImageFile::read;
  int read(const uint8_t* data, size_t size) override;
  static int read_imageinfo(dImageInfo& info, const uint8_t* data, size_t size);
  // Texts written with the next write.
  dPNGtextChunk text;

 protected:
  int encode(const dImage& img, std::vector<uint8_t>& out) override;
};

// ---------------------------------------------------------------- GIF

// One page of a GIF file.
struct dGifPage {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  bool has_image = false;    // the raster was read completely
  bool transparent = false;  // graphics control block gives a colour
  int transparent_index = 0;
  int delay = 0;  // hundredths of a second
  int disposal = 0;
  int bits_per_pixel = 8;
  dColormap local_map;          // empty when the page has none
  std::vector<uint8_t> raster;  // width x height indices
};

// All pages of a GIF file. read gives 0 when the whole file was read,
// dErrTruncated when it ended early (pages then holds what was read), or
// another code. The pages together stay within the pixel cap of one
// picture (dMaxImagePixels, or set_max_pixels): a page beyond it stops the
// read with dErrTooLarge.
class dGifImage : public dMonitorBase {
 public:
  int read(const uint8_t* data, size_t size);
  int read(const char* path);
  void set_max_pixels(int64_t n) { max_pixels_ = n; }

  int status = 0;
  char version[4] = {'8', '9', 'a', 0};
  int screen_width = 0, screen_height = 0;
  int background = 0;
  int aspect = 0;
  int screen_flags = 0;
  int color_resolution = 8;
  dColormap global_map;  // empty when the file has none
  std::vector<dGifPage> pages;

 private:
  int64_t max_pixels_ = 0;
};

class dGifImageFile : public dImageFile {
 public:
  using dImageFile::read;
  // Reads the first page as a pseudo image; a file cut short after it gives
  // dErrTruncated (the page is still kept in `image`).
  int read(const uint8_t* data, size_t size) override;
  int page_count = 0;

 protected:
  int encode(const dImage& img, std::vector<uint8_t>& out) override;
};

// ---------------------------------------------------------------- TIFF

class dTIFImageFile : public dImageFile {
 public:
  using dImageFile::read;
  int read(const uint8_t* data, size_t size) override;
  int read(IOData* stream);
  // Only page 0 is read; other pages are refused.
  int read(const char* path, int page);
  // Kept for callers; reading does not depend on it.
  void set_option(int v) { option_ = v; }
  static int read_imageinfo(dImageInfo& info, const uint8_t* data, size_t size);

 private:
  int read_stream_(void* stream);
  int option_ = 0;
};

// ---------------------------------------------------------------- Photo CD

// Photo CD image packs: the three base levels (192 x 128, 384 x 256 and
// 768 x 512, stored uncompressed) are read. Resolution index: 1 = Base/16,
// 2 = Base/4, 3 = Base; 4 and above (the Huffman-coded levels) give the
// Base level upscaled to that level's size.
class dPCDImageFile : public dImageFile {
 public:
  using dImageFile::read;
  int read(const uint8_t* data, size_t size) override;  // Base level
  int read(const char* path, int level);
  int read(const uint8_t* data, size_t size, int level);
  static int read_imageinfo(dImageInfo& info, const char* path);
  static int read_imageinfo(dImageInfo& info, const uint8_t* data, size_t size);
  static bool is_pcd(const uint8_t* data, size_t size);
};

// ---------------------------------------------------------------- refused formats

// FlashPix files are recognised and refused: no reader is built.
class dFPXImageFile : public dImageFile {
 public:
  using dImageFile::read;
  int read(const uint8_t* data, size_t size) override;
  int read(const char* path, int width, int height);
  static bool is_flashpix_file(const char* path);
  static bool is_flashpix(const uint8_t* data, size_t size);
  static int read_imageinfo(dImageInfo& info, const char* path);
  // Gives the level count (0 here: nothing is readable).
  static int get_resolutions(const char* path, int* width, int* height);
};

// FTR and DCS files have no known layout here; every read fails.
class dFTRImageFile : public dImageFile {
 public:
  using dImageFile::read;
  int read(const uint8_t* data, size_t size) override;
};

class dDCSImageFile : public dImageFile {
 public:
  using dImageFile::read;
  int read(const uint8_t* data, size_t size) override;
  int read_info(const char* path, int page);
  int page_count = 0;
};
