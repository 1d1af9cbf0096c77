// The loading front end: vGeneric owns one loaded picture, still (a vImage)
// or animated (an eWinAnimDoc), with its property record and file-type
// code, and picks the reader of a file or a block of bytes by content.
// vImageHolder is the small object preview controls embed: it loads a file
// into a fresh vGeneric, reports its size, draws and resizes it.
//
// Every file is read with the base file rule (regular files only, capped).
// Readers of outside input check lengths before reading; bad input gives
// false, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dimagefile.h"
#include "vanim.h"
#include "vimage.h"
#include "vimageprop.h"

class QImage;
class vWmf;
class wXbitmap;

// File-type codes of a vGeneric.
enum vFileType : int {
  vFileNone = 0,
  vFileGIF = 1,
  vFileJPEG = 2,
  vFilePNG = 3,
  vFileBMP = 4,
  vFileTIFF = 5,
  vFileFTR = 6,
  vFileFPX = 7,
  vFilePCD = 8,
  vFileXBM = 9,
  vFileWMF = 11,
};

// The codes filetype_from_ext gives (10: a MIF container).
enum vExtType : int {
  vExtNone = 0,
  vExtGIF = 1,
  vExtJPEG = 2,
  vExtPNG = 3,
  vExtBMP = 4,
  vExtTIFF = 5,
  vExtFTR = 6,
  vExtFPX = 7,
  vExtPCD = 8,
  vExtMIF = 10,
  vExtWMF = 11,
};

// The file name's extension compared case-insensitively with "gif", "jpg",
// "jpeg", "jpe", "png", "bmp", "tif", "tiff", "fpx", "pcd", "ftr", "mif",
// "wmf", "emf" in that order (no dot needed); 0 when none matches.
int filetype_from_ext(const std::string& name);
// Length of a regular file; 0 when the path is missing or not a regular file.
int64_t file_length(const char* path);
// True for names of 5 characters or more ending in ".FPX", ".FPx", ".Fpx"
// or ".fpx" (case-sensitive): only those are offered to the FlashPix reader.
bool is_fpx_name(const std::string& path);

// A read-only stream over bytes in memory. seek refuses positions outside
// 0..size (-1, position kept).
class InputData : public IOData {
 public:
  InputData(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}
  size_t read(void* dst, size_t len) override;
  int seek(int64_t offset, int origin) override;
  int64_t tell() override { return int64_t(pos_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The GIF file object: reads a dGifImage and takes its first page.
class vGifImageFile : public dImageFile {
 public:
  // A file cut short after whole pages is accepted from a path only.
  int read(const char* path) override;
  int read(const uint8_t* data, size_t size) override;
  int get_imageinfo(dImageInfo& info) const override;
  int take_first_page(const dGifImage& gif);

  char signature[4] = {'G', 'I', 'F', 0};
  char version[4] = {'8', '9', 'a', 0};
  int screen_width = 0, screen_height = 0;
  uint8_t screen_flags = 0, background = 0, aspect = 0;
  bool transparent = false;
  int transparent_index = 0;
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false, local_map = false;
  int bits_per_pixel = 8;
  int page_count = 0;

 private:
  int read_gif(dGifImage& gif, int st, bool from_path);
};

// Fills a pseudo image of the page's size from the page: -1200 without a
// page or image, -1120 for a size mismatch, else 0.
int gif_fill_pixels(const dGifPage* page, dPseudoImage* image);

class vGeneric {
 public:
  explicit vGeneric(const dMonitorArg* monitor = nullptr) : monitor_(monitor) {}
  virtual ~vGeneric();
  vGeneric(const vGeneric&) = delete;
  vGeneric& operator=(const vGeneric&) = delete;

  virtual int type() const { return 1; }
  virtual bool read_memory(const uint8_t* bytes, size_t size);
  virtual bool read_file(const char* path);
  virtual int file_type() const { return filetype_; }

  // Path readers.
  bool read_gif_file(const char* path);
  bool read_jpeg_file(const char* path);
  bool read_png_file(const char* path);
  bool read_ftr_file(const char* path);
  bool read_bmp_file(const char* path);
  bool read_tiff_file(const char* path);
  bool read_fpx_file(const char* path);
  bool read_pcd_file(const char* path);
  bool read_mif_file(const char* path, int index);
  bool read_mif(std::FILE* file, int index);
  bool read_wmf_file(const char* path);
  bool read_xbm_file(const char* path);
  // Memory readers.
  bool read_gif_memory(const uint8_t* bytes, size_t size);
  bool read_jpeg_memory(const uint8_t* bytes, size_t size);
  bool read_png_memory(const uint8_t* bytes, size_t size);
  bool read_ftr_memory(const uint8_t* bytes, size_t size);
  bool read_bmp_memory(const uint8_t* bytes, size_t size);
  bool read_tiff_memory(const uint8_t* bytes, size_t size);
  bool read_xbm_memory(const uint8_t* bytes, size_t size);
  // A metafile picture laid out as vWmf::read_memory reads it (mapping
  // mode, extents, WMF bytes), size-checked.
  bool read_wmf_memory(const uint8_t* bytes, size_t size);

  // Frees the animation, the still picture and the property record; the
  // file-type code stays.
  void release();
  bool is_loaded() const;
  bool is_animated() const;
  void size(int& width, int& height) const;
  // Animated: the current frame becomes a still picture.
  bool freeze_animation();
  bool resize(int width, int height);
  bool set_file_size(int bytes);

  // Nothing when not loaded; animated: the current frame; still: vImage::draw.
  void draw(vDevice& device, int left, int top, int right, int bottom, int offset_x, int offset_y,
            bool centre, int mode, bool opaque, const CPalette* palette = nullptr) const;
  void draw(QImage& target, int left, int top, int right, int bottom, int offset_x, int offset_y, bool centre,
            int mode, bool opaque, const CPalette* palette = nullptr) const;

  const vImage* image() const { return image_.get(); }
  const vImageProp* prop() const { return prop_.get(); }
  const eWinAnimDoc* anim() const { return anim_.get(); }
  const dMonitorArg* monitor() const { return monitor_; }
  // A lower pixel limit than the codec's caps for every picture read
  // (0 = none), handed to the file objects before they allocate.
  void set_max_pixels(int64_t n) { max_pixels_ = n; }

  // How a format whose file object holds a palette or a direct picture is
  // taken; the table of those formats is in vgeneric.cpp.
  struct TakeRule;

  // Take steps: the decoded picture of a file object into this vGeneric.
  bool take_gif(vGifImageFile& file);
  bool take_jpeg(dJPGImageFile& file);
  bool take_png(dPNGImageFile& file);
  bool take_ftr(dFTRImageFile& file);
  bool take_bmp(dBMPImageFile& file);
  bool take_tiff(dTIFImageFile& file);
  bool take_fpx(dFPXImageFile& file);
  bool take_pcd(dPCDImageFile& file);
  bool take_wmf(vWmf& wmf);

 private:
  // One reader's steps: makes a File under this loader's monitor and pixel
  // limit, runs `read` on it and, when that succeeds, `take`.
  template <class File, class Read>
  bool read_as(Read read, bool (vGeneric::*take)(File&));
  bool fail();
  // Takes the file's picture as `rule` says, then its property record when
  // one is given (false when the file has no record of that kind).
  bool take_by_rule(dImageFile& file, const TakeRule& rule, std::unique_ptr<vImageProp> prop);
  bool take_pseudo_or_direct(dImageFile& file, const TakeRule& rule);
  bool read_gif_path(const char* path);
  bool take_xbm(const wXbitmap& xbm);
  bool within_limit(int width, int height) const;

  bool animated_ = false;
  std::unique_ptr<eWinAnimDoc> anim_;
  std::unique_ptr<vImage> image_;
  const dMonitorArg* monitor_;
  int filetype_ = 0;
  std::unique_ptr<vImageProp> prop_;
  int64_t max_pixels_ = 0;
};

class vImageHolder {
 public:
  vImageHolder() = default;
  ~vImageHolder() { release(); }
  vImageHolder(const vImageHolder&) = delete;
  vImageHolder& operator=(const vImageHolder&) = delete;

  // Releases, makes a new vGeneric with the progress argument and reads
  // the file; on success records file_length as the file size. The new
  // vGeneric stays even when the read fails (it is then empty).
  bool read_file(const char* path);
  void size(int& width, int& height) const;
  int width() const;
  int height() const;
  void draw(QImage& target, int left, int top, int right, int bottom, int offset_x, int offset_y, bool centre,
            int mode, bool opaque, const CPalette* palette = nullptr) const;
  void draw(vDevice& device, int left, int top, int right, int bottom, int offset_x, int offset_y,
            bool centre, int mode, bool opaque, const CPalette* palette = nullptr) const;
  bool resize(int width, int height);
  void release();

  vGeneric* generic() const { return generic_.get(); }
  const dMonitorArg* monitor = nullptr;  // handed to each new vGeneric
  int first_size = 0;                    // width << 16 | height, kept by the owning control

 private:
  std::unique_ptr<vGeneric> generic_;
};
