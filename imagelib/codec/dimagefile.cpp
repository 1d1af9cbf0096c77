// dimagefile.cpp - the file objects' common read and write paths, the type
// probes and size reads, and the formats the codec only recognises (FlashPix,
// FTR, DCS).
#include "dimagefile.h"

#include "base_endian.h"
#include "base_file.h"

#include <cstring>
#include <new>

namespace {

// This is the room callback for base_read_file_to. It resizes the vector in ctx to n bytes and
// returns that storage, so the bytes land directly in the caller's vector.
uint8_t* vector_room(void* ctx, size_t n) {
  auto* v = static_cast<std::vector<uint8_t>*>(ctx);
  v->resize(n);
  return v->data();
}

}  // namespace

bool dReadWholeFile(const char* path, std::vector<uint8_t>& out, size_t max_bytes) {
  out.clear();
  if (!path) return false;
  size_t len = 0;
  int rc = base_read_file_to(path, 0, max_bytes, vector_room, &out, &len);
  // BASE_READ_NONE counts as success alongside BASE_READ_OK. Any other code clears out, so no
  // partial content is left behind.
  if (rc == BASE_READ_OK || rc == BASE_READ_NONE) return true;
  out.clear();
  return false;
}

dImageFile::~dImageFile() { release_image(); }

void dImageFile::release_image() {
  // Only an owned image is deleted; a borrowed one is left to its owner. The pointer and flag are
  // reset either way.
  if (owned) delete image;
  image = nullptr;
  owned = false;
}

void dImageFile::take(dImage* img) {
  // The previous image is released first. Taking null leaves the object empty and not owning
  // anything.
  release_image();
  image = img;
  owned = img != nullptr;
}

int dImageFile::read(const char* path) {
  std::vector<uint8_t> bytes;
  // The whole file is loaded into memory, then decoded by the buffer overload of read.
  if (!dReadWholeFile(path, bytes)) return status = dErrUnreadable;
  return read(bytes.data(), bytes.size());
}

int dImageFile::get_imageinfo(dImageInfo& info) const {
  // When kind and width are both still at their defaults, nothing has been read yet.
  if (info_.kind == dInfoNone && info_.width == 0) return dErrNoImage;
  info = info_;
  return 0;
}

int dImageFile::set_image(const dImage* img, bool borrow) {
  // Any earlier output image is dropped first, so a failure leaves nothing to write.
  out_copy_.reset();
  out_image_ = nullptr;
  if (!img || img->empty()) return dErrNoImage;
  if (borrow) {
    // In borrow mode only the pointer is kept, so img must outlive every later write.
    out_image_ = img;
    return 0;
  }
  // Copies are made with the create function for the image's class, so a pseudo image brings its
  // colour map and depth along.
  if (img->color_class() == 1) {
    auto* c = dCreateDirectImage(static_cast<const dDirectImage*>(img));
    if (!c) return dErrNoMemory;
    out_copy_.reset(c);
  } else {
    auto* c = dCreatePseudoImage(static_cast<const dPseudoImage*>(img));
    if (!c) return dErrNoMemory;
    out_copy_.reset(c);
  }
  out_image_ = out_copy_.get();
  return 0;
}

// Here encode produces no bytes and gives dErrUnsupported, which write passes on as its status.
int dImageFile::encode(const dImage&, std::vector<uint8_t>&) { return dErrUnsupported; }

int dImageFile::write(std::FILE* f) {
  if (!f) return status = dErrWrite;
  if (!out_image_) return status = dErrNoImage;
  std::vector<uint8_t> bytes;
  int st = encode(*out_image_, bytes);
  if (st != 0) return status = st;
  // An empty encoding counts as a failed write. The flush is checked so that buffered write errors
  // also show up.
  if (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fflush(f) != 0)
    return status = dErrWrite;
  // On success, status holds the number of bytes written.
  status = int(bytes.size());
  return status;
}

int dImageFile::write(const char* path) {
  if (!path || !*path) return status = dErrWrite;
  if (!out_image_) return status = dErrNoImage;
  std::vector<uint8_t> bytes;
  int st = encode(*out_image_, bytes);
  if (st != 0) return status = st;
  // The suite's file rule (base_file.h): a failure leaves any old file as
  // it was and no partial file behind.
  if (base_replace_file(path, bytes.data(), bytes.size(), BASE_MODE_KEEP) != BASE_WRITE_OK)
    return status = dErrWrite;
  return status = int(bytes.size());
}

// ---------------------------------------------------------------- probes

int dImageFile::read_filetype(const uint8_t* d, size_t n) {
  if (!d) return dErrUnreadable;
  // A null buffer gives dErrUnreadable rather than unknown. The fixed signatures are tested first
  // and the two costlier probes last.
  if (n >= 2 && d[0] == 'B' && d[1] == 'M') return dFileBMP;
  // Both GIF87a and GIF89a are accepted.
  if (n >= 6 && std::memcmp(d, "GIF8", 4) == 0 && (d[4] == '7' || d[4] == '9') && d[5] == 'a')
    return dFileGIF;
  if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return dFileJPEG;
  // TIFF is accepted in either byte order: II followed by 42 little-endian, or MM followed by 42
  // big-endian.
  if (n >= 4 && ((d[0] == 'I' && d[1] == 'I' && d[2] == 42 && d[3] == 0) ||
                 (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && d[3] == 42)))
    return dFileTIFF;
  if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return dFilePNG;
  if (dFPXImageFile::is_flashpix(d, n)) return dFileFPX;
  if (dPCDImageFile::is_pcd(d, n)) return dFilePCD;
  return dFileUnknown;
}

int dImageFile::read_filetype(const char* path) {
  if (!path) return dErrUnreadable;
  // Enough for every signature: Photo CD marks its image pack at 2048,
  // FlashPix needs the compound file's root entry.
  std::vector<uint8_t> head(8192);
  size_t n = 0;
  if (base_read_head(path, 0, head.data(), head.size(), &n) != BASE_READ_OK) return dErrUnreadable;
  // head is trimmed to the bytes actually read, so a short file is probed on its real length.
  head.resize(n);
  // A compound-file start sends the probe to the file-based FlashPix check. A compound file that
  // is not FlashPix is reported as unknown without trying the other signatures.
  if (n >= 512 && head[0] == 0xD0 && head[1] == 0xCF) {
    // A compound file: the root entry may lie further on.
    return dFPXImageFile::is_flashpix_file(path) ? dFileFPX : dFileUnknown;
  }
  return read_filetype(head.data(), head.size());
}

int dImageFile::read_imageinfo(dImageInfo& info, const uint8_t* d, size_t n) {
  int t = read_filetype(d, n);
  int st;
  switch (t) {
    case dFileBMP:
      st = dBMPImageFile::read_imageinfo(info, d, n);
      break;
    case dFileJPEG:
      st = dJPGImageFile::read_imageinfo(info, d, n);
      break;
    case dFilePNG:
      st = dPNGImageFile::read_imageinfo(info, d, n);
      break;
    case dFileTIFF:
      st = dTIFImageFile::read_imageinfo(info, d, n);
      break;
    case dFilePCD:
      st = dPCDImageFile::read_imageinfo(info, d, n);
      break;
    case dFileGIF: {
      dGifImageFile g;
      int r = g.read(d, n);
      // A GIF is decoded in full. A truncated one still yields information when at least one page
      // was read.
      st = (r > 0 || (r == dErrTruncated && g.image)) ? g.get_imageinfo(info) : r;
      break;
    }
    case dFileFPX:
      // FlashPix is recognised, but its information is not read.
      st = dErrUnsupported;
      break;
    default:
      // Negative probe results such as dErrUnreadable are passed on. Any other unhandled type
      // becomes dErrUnsupported.
      st = t < 0 ? t : dErrUnsupported;
      break;
  }
  // info.type is filled in only on success.
  if (st == 0) info.type = t;
  return st;
}

int dImageFile::read_imageinfo(dImageInfo& info, const char* path) {
  // The headers usually lie in the first bytes: try those first and read
  // the whole file only when they are not enough (a TIFF directory at the
  // end, a GIF, a large EXIF block).
  constexpr size_t kHead = 256 * 1024;
  // One byte more than kHead is requested so that n shows whether the file goes on. A 300 KB file
  // gives n = kHead + 1, so more is true. A 100 KB file gives n below kHead and is handled from
  // head alone.
  std::vector<uint8_t> head(kHead + 1);
  size_t n = 0;
  if (!path || base_read_head(path, 0, head.data(), head.size(), &n) != BASE_READ_OK) return dErrUnreadable;
  const bool more = n > kHead;
  head.resize(more ? kHead : n);
  if (head.size() >= 512 && head[0] == 0xD0 && head[1] == 0xCF)
    return dFPXImageFile::is_flashpix_file(path) ? int(dErrUnsupported) : int(dFileUnknown);
  // A GIF's information comes from decoding it (page count included).
  const bool whole = more && read_filetype(head.data(), head.size()) == dFileGIF;
  // The head is parsed into a copy, so a failed attempt on partial data leaves info as the caller
  // passed it.
  dImageInfo probe = info;
  // A GIF longer than the head skips the head attempt; dErrTruncated sends it straight to the
  // whole-file read.
  int st = whole ? dErrTruncated : read_imageinfo(probe, head.data(), head.size());
  // When the whole file fit in head, its result is final. Only a longer file gets a second try
  // with all its bytes.
  if (st == 0 || !more) {
    if (st == 0) info = probe;
    return st;
  }
  std::vector<uint8_t> bytes;
  if (!dReadWholeFile(path, bytes)) return dErrUnreadable;
  return read_imageinfo(info, bytes.data(), bytes.size());
}

// ---------------------------------------------------------------- refused formats

namespace {

// The root storage of a FlashPix image carries a class id of the form
// 56616?00-C154-11CE-8553-00AA00A1F95B.
bool flashpix_clsid(const uint8_t* c) {
  static const uint8_t tail[12] = {0x54, 0xC1, 0xCE, 0x11, 0x85, 0x53, 0x00, 0xAA, 0x00, 0xA1, 0xF9, 0x5B};
  // The bytes are compared as stored. The class id's first field lies little-endian, so byte 1
  // holds the "6?" digits and only its high nibble is fixed.
  return c[0] == 0x00 && (c[1] & 0xF0) == 0x60 && c[2] == 0x61 && c[3] == 0x56 &&
         std::memcmp(c + 4, tail, 12) == 0;
}

}  // namespace

bool dFPXImageFile::is_flashpix(const uint8_t* d, size_t n) {
  static const uint8_t magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (!d || n < 512 || std::memcmp(d, magic, 8) != 0) return false;
  unsigned shift = base_le16(d + 0x1E);
  // The sector size is 1 << shift, from 128 to 65536 bytes; any other shift is refused.
  if (shift < 7 || shift > 16) return false;
  uint64_t sector = uint64_t(1) << shift;
  uint64_t dir = base_le32(d + 0x30);
  // For example, shift 9 gives 512-byte sectors, and directory sector 1 then lies at byte 1024.
  // Both dir and shift are bounded, so the uint64 product cannot overflow.
  uint64_t off = (dir + 1) * sector;  // sector -1 is the header
  // The whole 128-byte root entry must lie inside the buffer, because its class id sits at 0x50
  // within it.
  if (off + 128 > n) return false;
  return flashpix_clsid(d + off + 0x50);
}

bool dFPXImageFile::is_flashpix_file(const char* path) {
  if (!path) return false;
  uint8_t hdr[512];
  size_t n = 0;
  // The 512-byte header must be read in full; a shorter file is not FlashPix.
  if (base_read_head(path, 0, hdr, sizeof hdr, &n) != BASE_READ_OK || n != sizeof hdr) return false;
  if (hdr[0] != 0xD0 || hdr[1] != 0xCF) return false;
  unsigned shift = base_le16(hdr + 0x1E);
  if (shift < 7 || shift > 16) return false;
  uint64_t sector = uint64_t(1) << shift;
  uint64_t off = (uint64_t(base_le32(hdr + 0x30)) + 1) * sector;
  uint8_t entry[128];
  // Offsets of 2^40 and above are refused before reading. The 128-byte root entry is then read
  // from the file at off and must arrive whole.
  return off < (uint64_t(1) << 40) && base_read_head(path, off, entry, sizeof entry, &n) == BASE_READ_OK &&
         n == sizeof entry && flashpix_clsid(entry + 0x50);
}

int dFPXImageFile::read(const uint8_t*, size_t) { return status = dErrUnsupported; }
int dFPXImageFile::read(const char*, int, int) { return status = dErrUnsupported; }
int dFPXImageFile::read_imageinfo(dImageInfo&, const char*) { return dErrUnsupported; }
// Both sizes are reported as 0, and the call still returns 0.
int dFPXImageFile::get_resolutions(const char*, int* w, int* h) {
  if (w) *w = 0;
  if (h) *h = 0;
  return 0;
}

int dFTRImageFile::read(const uint8_t*, size_t) { return status = dErrUnsupported; }
int dDCSImageFile::read(const uint8_t*, size_t) { return status = dErrUnsupported; }
int dDCSImageFile::read_info(const char*, int) {
  // page_count is reset so that no earlier count survives the refusal.
  page_count = 0;
  return status = dErrUnsupported;
}
