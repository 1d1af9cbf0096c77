// Property records of loaded pictures: resolution, file size and the
// format's own settings and metadata as the codec reported them when the
// file was read. Records are filled from a dImageInfo and copied between
// one another, so that metadata survives a change of format (EXIF and TIFF
// information pass between JPEG and TIFF records).
//
// Three code families meet here and stay apart: vPropKind (what a record
// is), dInfoKind (which part of a dImageInfo is filled, dimage.h) and the
// file-type codes of a vGeneric (vgeneric.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "dimage.h"

enum vPropKind : int {
  vPropBase = 0,
  vPropGif = 2,
  vPropJpeg = 3,
  vPropPng = 4,
  vPropBmp = 5,
  vPropTiff = 6,
  vPropWmf = 8,
};

// A block of bytes owned by a record (the JFIF payload of a JPEG file).
struct vByteBlock {
  size_t size = 0;
  uint8_t* bytes = nullptr;  // malloc'd
  ~vByteBlock();
};

class vImageProp {
 public:
  vImageProp() = default;
  virtual ~vImageProp();
  vImageProp(const vImageProp&) = delete;
  vImageProp& operator=(const vImageProp&) = delete;

  virtual int type() const { return vPropBase; }
  // False for a null record; takes the resolutions, then (subclasses) the
  // format's own part when the record is of their kind.
  virtual bool set_imageinfo(const dImageInfo* info);
  // False for null; resolutions and the byte block (when the other has
  // one), never the file size; subclasses then copy their own part.
  virtual bool copy_from(const vImageProp* other);
  bool set_file_size(int bytes) {
    file_size = bytes;
    return true;
  }
  // A malloc'd copy of the bytes; an empty source is refused.
  bool set_bytes(const uint8_t* bytes, int64_t size);

  std::unique_ptr<vByteBlock> block;
  float x_resolution = 72.0f;
  float y_resolution = 72.0f;
  int file_size = 0;
};

class vGifProp : public vImageProp {
 public:
  int type() const override { return vPropGif; }
  bool set_imageinfo(const dImageInfo* info) override;
  bool copy_from(const vImageProp* other) override;
  uint8_t gif_flag = 0;
  uint8_t transparent = 1;
  uint8_t multi_frame = 0;
};

class vJpegProp : public vImageProp {
 public:
  int type() const override { return vPropJpeg; }
  bool set_imageinfo(const dImageInfo* info) override;
  bool copy_from(const vImageProp* other) override;
  // Kept only when both are above 0 and h x v is 8 or less.
  void set_sampling(int h, int v);
  int mode = 3;
  int h_sampling = 2;
  int v_sampling = 1;
  int y_quality = 25;
  int c_quality = 25;
  int jpeg_flag = 0;
  std::unique_ptr<dTiffInfo> tiff;
  std::unique_ptr<ExifDirInfo> exif;
};

class vPngProp : public vImageProp {
 public:
  int type() const override { return vPropPng; }
  bool set_imageinfo(const dImageInfo* info) override;
  bool copy_from(const vImageProp* other) override;
  // Made on first use.
  dPNGtextChunk* text_chunk();
  dPNGPrivateChunk* private_chunks();
  uint8_t interlaced = 0;
  std::unique_ptr<dPNGtextChunk> text;
  std::unique_ptr<dPNGPrivateChunk> pchunks;
};

class vBmpProp : public vImageProp {
 public:
  int type() const override { return vPropBmp; }
  bool set_imageinfo(const dImageInfo* info) override;
  bool copy_from(const vImageProp* other) override;
  uint8_t bmp_flag = 0;
};

class vTiffProp : public vImageProp {
 public:
  int type() const override { return vPropTiff; }
  bool set_imageinfo(const dImageInfo* info) override;
  bool copy_from(const vImageProp* other) override;
  std::unique_ptr<dTiffInfo> tiff;
  std::unique_ptr<ExifDirInfo> exif;
};

class vWmfProp : public vImageProp {
 public:
  int type() const override { return vPropWmf; }
};
