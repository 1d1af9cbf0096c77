// vimageprop.cpp: filling and copying the property records.
#include "vimageprop.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// New copies of metadata records; an existing copy is freed first.
bool copy_tiff(std::unique_ptr<dTiffInfo>& to, const dTiffInfo& from) {
  // The old copy is freed before the new one is made, so when allocation or Save fails the
  // destination is left empty rather than holding the previous metadata.
  to.reset();
  auto p = std::unique_ptr<dTiffInfo>(new (std::nothrow) dTiffInfo);
  if (!p || !p->Save(from)) return false;
  to = std::move(p);
  return true;
}
// Same order as copy_tiff: the old EXIF record goes first, so a failed Set leaves no EXIF record
// at all.
bool copy_exif(std::unique_ptr<ExifDirInfo>& to, const ExifDirInfo& from) {
  to.reset();
  auto p = std::unique_ptr<ExifDirInfo>(new (std::nothrow) ExifDirInfo);
  if (!p || !p->Set(from)) return false;
  to = std::move(p);
  return true;
}

}  // namespace

// The bytes come from malloc in set_bytes, so they are released with free, not delete.
vByteBlock::~vByteBlock() { std::free(bytes); }

vImageProp::~vImageProp() = default;

bool vImageProp::set_bytes(const uint8_t* bytes, int64_t size) {
  // A null or non-positive size returns before the reset, so the record keeps any block it already
  // had; past this point a failure leaves it with no block.
  if (!bytes || size <= 0) return false;
  block.reset();
  auto b = std::unique_ptr<vByteBlock>(new (std::nothrow) vByteBlock);
  if (!b) return false;
  b->bytes = static_cast<uint8_t*>(std::malloc(size_t(size)));
  if (!b->bytes) return false;
  std::memcpy(b->bytes, bytes, size_t(size));
  b->size = size_t(size);
  block = std::move(b);
  return true;
}

// Only the two resolutions are taken, narrowed to float; the file size and the byte block stay as
// they are.
bool vImageProp::set_imageinfo(const dImageInfo* info) {
  if (!info) return false;
  x_resolution = float(info->x_resolution);
  y_resolution = float(info->y_resolution);
  return true;
}

bool vImageProp::copy_from(const vImageProp* other) {
  if (!other) return false;
  x_resolution = other->x_resolution;
  y_resolution = other->y_resolution;
  // The other record's file size is never taken, and when it has no block this record keeps its
  // own.
  if (other->block && other->block->size > 0)
    return set_bytes(other->block->bytes, int64_t(other->block->size));
  return true;
}

// ---------------------------------------------------------------- GIF

bool vGifProp::set_imageinfo(const dImageInfo* info) {
  // The base call has already refused a null info, so reading info below is only reached with a
  // real record.
  if (!vImageProp::set_imageinfo(info)) return false;
  // Info of another kind keeps the GIF fields as they were.
  if (info->kind == dInfoGIF) {
    gif_flag = info->gif.flag != 0;
    transparent = info->gif.transparent_flag != 0;
  }
  return true;
}

bool vGifProp::copy_from(const vImageProp* other) {
  if (!vImageProp::copy_from(other)) return false;
  // The kind is checked through type() before the static_cast, so a record of another kind is
  // never read as a GIF record.
  if (other->type() == vPropGif) {
    auto* g = static_cast<const vGifProp*>(other);
    gif_flag = g->gif_flag;
    transparent = g->transparent;
  }
  return true;
}

// ---------------------------------------------------------------- JPEG

void vJpegProp::set_sampling(int h, int v) {
  // For example 2 and 1 gives 2 and is kept; 4 and 4 gives 16 and is refused, leaving the previous
  // sampling unchanged.
  if (h > 0 && v > 0 && h * v <= 8) h_sampling = h, v_sampling = v;
}

bool vJpegProp::set_imageinfo(const dImageInfo* info) {
  if (!vImageProp::set_imageinfo(info)) return false;
  if (info->kind != dInfoJPEG) return true;
  const auto& j = info->jpeg;
  mode = j.mode;
  // The byte block is replaced only when the codec reported bytes; an empty list leaves the
  // existing block.
  if (!j.bytes.empty() && !set_bytes(j.bytes.data(), int64_t(j.bytes.size()))) return false;
  set_sampling(j.h_sampling, j.v_sampling);
  y_quality = j.yq.get_q_level();
  c_quality = j.cq.get_q_level();
  jpeg_flag = j.flag;
  // TIFF and EXIF are copied only as a pair: info with just one of them leaves both pointers as
  // they were.
  if (j.has_tiff && j.has_exif)
    if (!copy_tiff(tiff, j.tiff) || !copy_exif(exif, j.exif)) return false;
  return true;
}

bool vJpegProp::copy_from(const vImageProp* other) {
  if (!vImageProp::copy_from(other)) return false;
  if (other->type() == vPropJpeg) {
    auto* o = static_cast<const vJpegProp*>(other);
    mode = o->mode;
    h_sampling = o->h_sampling, v_sampling = o->v_sampling;
    y_quality = o->y_quality, c_quality = o->c_quality;
    jpeg_flag = o->jpeg_flag;
    if (o->tiff && o->exif)
      if (!copy_tiff(tiff, *o->tiff) || !copy_exif(exif, *o->exif)) return false;
  } else if (other->type() == vPropTiff) {
    auto* o = static_cast<const vTiffProp*>(other);
    if (o->tiff && o->exif)
      if (!copy_tiff(tiff, *o->tiff) || !copy_exif(exif, *o->exif)) return false;
  }
  return true;
}

// ---------------------------------------------------------------- PNG

dPNGtextChunk* vPngProp::text_chunk() {
  // Made with nothrow new, so this can return null; a later call tries again because text is still
  // empty.
  if (!text) text.reset(new (std::nothrow) dPNGtextChunk);
  return text.get();
}
dPNGPrivateChunk* vPngProp::private_chunks() {
  if (!pchunks) pchunks.reset(new (std::nothrow) dPNGPrivateChunk);
  return pchunks.get();
}

bool vPngProp::set_imageinfo(const dImageInfo* info) {
  if (!vImageProp::set_imageinfo(info)) return false;
  if (info->kind != dInfoPNG) return true;
  interlaced = info->png.interlace == 1;
  dPNGtextChunk* t = text_chunk();
  dPNGPrivateChunk* p = private_chunks();
  if (!t || !p) return false;
  const auto& texts = info->png.text.texts;
  if (!t->set_value(texts.data(), int(texts.size()))) return false;
  // set_pchunks reports success as nonzero.
  return p->set_pchunks(info->png.pchunks) != 0;
}

bool vPngProp::copy_from(const vImageProp* other) {
  if (!vImageProp::copy_from(other)) return false;
  // From a record of another kind only the base part is copied.
  if (other->type() != vPropPng) return true;
  auto* o = static_cast<const vPngProp*>(other);
  interlaced = o->interlaced;
  // When the other record has no text or no private chunks, this record keeps its own.
  if (o->text) {
    dPNGtextChunk* t = text_chunk();
    if (!t || !t->set_value(o->text->texts.data(), int(o->text->texts.size()))) return false;
  }
  if (o->pchunks) {
    dPNGPrivateChunk* p = private_chunks();
    if (!p || !p->set_pchunks(*o->pchunks)) return false;
  }
  return true;
}

// ---------------------------------------------------------------- BMP

bool vBmpProp::set_imageinfo(const dImageInfo* info) {
  if (!vImageProp::set_imageinfo(info)) return false;
  if (info->kind == dInfoBMP) bmp_flag = uint8_t(info->bmp.flag);
  return true;
}

bool vBmpProp::copy_from(const vImageProp* other) {
  if (!vImageProp::copy_from(other)) return false;
  if (other->type() == vPropBmp) bmp_flag = static_cast<const vBmpProp*>(other)->bmp_flag;
  return true;
}

// ---------------------------------------------------------------- TIFF

bool vTiffProp::set_imageinfo(const dImageInfo* info) {
  if (!vImageProp::set_imageinfo(info)) return false;
  // TIFF info and JPEG info are both taken, each piece on its own, so a TIFF record can carry the
  // metadata of a JPEG file.
  if (info->kind == dInfoTIFF) {
    if (!copy_tiff(tiff, info->tiff.info)) return false;
    if (info->tiff.has_exif && !copy_exif(exif, info->tiff.exif)) return false;
  } else if (info->kind == dInfoJPEG) {
    if (info->jpeg.has_tiff && !copy_tiff(tiff, info->jpeg.tiff)) return false;
    if (info->jpeg.has_exif && !copy_exif(exif, info->jpeg.exif)) return false;
  }
  return true;
}

bool vTiffProp::copy_from(const vImageProp* other) {
  if (!vImageProp::copy_from(other)) return false;
  // Pointers to the other record's members let one copy path serve both TIFF and JPEG sources.
  const std::unique_ptr<dTiffInfo>* t = nullptr;
  const std::unique_ptr<ExifDirInfo>* e = nullptr;
  if (other->type() == vPropTiff) {
    auto* o = static_cast<const vTiffProp*>(other);
    t = &o->tiff, e = &o->exif;
  } else if (other->type() == vPropJpeg) {
    auto* o = static_cast<const vJpegProp*>(other);
    t = &o->tiff, e = &o->exif;
  } else {
    return true;
  }
  // Unlike vJpegProp, TIFF and EXIF are copied independently; a missing one leaves this record's
  // value in place.
  if (*t && !copy_tiff(tiff, **t)) return false;
  if (*e && !copy_exif(exif, **e)) return false;
  return true;
}
