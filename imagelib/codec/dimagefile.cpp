#include "dimagefile.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

bool dReadWholeFile(const char* path, std::vector<uint8_t>& out, size_t max_bytes) {
  out.clear();
  if (!path) return false;
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  bool ok = true;
  uint8_t chunk[65536];
  for (;;) {
    size_t n = std::fread(chunk, 1, sizeof chunk, f);
    if (n == 0) {
      ok = !std::ferror(f);
      break;
    }
    if (out.size() + n > max_bytes) {
      ok = false;
      break;
    }
    out.insert(out.end(), chunk, chunk + n);
  }
  std::fclose(f);
  if (!ok) out.clear();
  return ok;
}

dImageFile::~dImageFile() { release_image(); }

void dImageFile::release_image() {
  if (owned) delete image;
  image = nullptr;
  owned = false;
}

void dImageFile::take(dImage* img) {
  release_image();
  image = img;
  owned = img != nullptr;
}

int dImageFile::read(const char* path) {
  std::vector<uint8_t> bytes;
  if (!dReadWholeFile(path, bytes)) return status = dErrUnreadable;
  return read(bytes.data(), bytes.size());
}

int dImageFile::get_imageinfo(dImageInfo& info) const {
  if (info_.kind == dInfoNone && info_.width == 0) return dErrNoImage;
  info = info_;
  return 0;
}

int dImageFile::set_image(const dImage* img, bool borrow) {
  out_copy_.reset();
  out_image_ = nullptr;
  if (!img || img->empty()) return dErrNoImage;
  if (borrow) {
    out_image_ = img;
    return 0;
  }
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

int dImageFile::encode(const dImage&, std::vector<uint8_t>&) { return dErrUnsupported; }

int dImageFile::write(std::FILE* f) {
  if (!f) return status = dErrWrite;
  if (!out_image_) return status = dErrNoImage;
  std::vector<uint8_t> bytes;
  int st = encode(*out_image_, bytes);
  if (st != 0) return status = st;
  if (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
      std::fflush(f) != 0)
    return status = dErrWrite;
  status = int(bytes.size());
  return status;
}

int dImageFile::write(const char* path) {
  if (!path || !*path) return status = dErrWrite;
  if (!out_image_) return status = dErrNoImage;
  std::vector<uint8_t> bytes;
  int st = encode(*out_image_, bytes);
  if (st != 0) return status = st;
  // Written to a temporary file beside the target and renamed into place:
  // a failure leaves any old file as it was and no partial file behind.
  // The file gets the usual mode (0666 less the umask) from open itself.
  static std::atomic<unsigned> counter{0};
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmp = std::string(path) + ".tmp" + std::to_string(getpid()) + "_" +
          std::to_string(counter.fetch_add(1));
    fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return status = dErrWrite;
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t k = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) ok = false;
    else done += size_t(k);
  }
  ok = ok && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  ok = ok && std::rename(tmp.c_str(), path) == 0;
  if (!ok) {
    unlink(tmp.c_str());
    return status = dErrWrite;
  }
  return status = int(bytes.size());
}

// ---------------------------------------------------------------- probes

int dImageFile::read_filetype(const uint8_t* d, size_t n) {
  if (!d) return dErrUnreadable;
  if (n >= 2 && d[0] == 'B' && d[1] == 'M') return dFileBMP;
  if (n >= 6 && std::memcmp(d, "GIF8", 4) == 0 && (d[4] == '7' || d[4] == '9') && d[5] == 'a')
    return dFileGIF;
  if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return dFileJPEG;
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
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return dErrUnreadable;
  // Enough for every signature: Photo CD marks its image pack at 2048,
  // FlashPix needs the compound file's root entry.
  std::vector<uint8_t> head(8192);
  size_t n = std::fread(head.data(), 1, head.size(), f);
  bool err = std::ferror(f);
  std::fclose(f);
  if (err) return dErrUnreadable;
  head.resize(n);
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
    case dFileBMP: st = dBMPImageFile::read_imageinfo(info, d, n); break;
    case dFileJPEG: st = dJPGImageFile::read_imageinfo(info, d, n); break;
    case dFilePNG: st = dPNGImageFile::read_imageinfo(info, d, n); break;
    case dFileTIFF: st = dTIFImageFile::read_imageinfo(info, d, n); break;
    case dFilePCD: st = dPCDImageFile::read_imageinfo(info, d, n); break;
    case dFileGIF: {
      dGifImageFile g;
      int r = g.read(d, n);
      st = (r > 0 || (r == dErrTruncated && g.image)) ? g.get_imageinfo(info) : r;
      break;
    }
    case dFileFPX: st = dErrUnsupported; break;
    default: st = t < 0 ? t : dErrUnsupported; break;
  }
  if (st == 0) info.type = t;
  return st;
}

int dImageFile::read_imageinfo(dImageInfo& info, const char* path) {
  // The headers usually lie in the first bytes: try those first and read
  // the whole file only when they are not enough (a TIFF directory at the
  // end, a GIF, a large EXIF block).
  constexpr size_t kHead = 256 * 1024;
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return dErrUnreadable;
  std::vector<uint8_t> head(kHead);
  size_t n = std::fread(head.data(), 1, kHead, f);
  bool err = std::ferror(f), more = n == kHead && std::fgetc(f) != EOF;
  std::fclose(f);
  if (err) return dErrUnreadable;
  head.resize(n);
  if (head.size() >= 512 && head[0] == 0xD0 && head[1] == 0xCF)
    return dFPXImageFile::is_flashpix_file(path) ? int(dErrUnsupported) : int(dFileUnknown);
  // A GIF's information comes from decoding it (page count included).
  const bool whole = more && read_filetype(head.data(), head.size()) == dFileGIF;
  dImageInfo probe = info;
  int st = whole ? dErrTruncated : read_imageinfo(probe, head.data(), head.size());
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

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The root storage of a FlashPix image carries a class id of the form
// 56616?00-C154-11CE-8553-00AA00A1F95B.
bool flashpix_clsid(const uint8_t* c) {
  static const uint8_t tail[12] = {0x54, 0xC1, 0xCE, 0x11, 0x85, 0x53,
                                   0x00, 0xAA, 0x00, 0xA1, 0xF9, 0x5B};
  return c[0] == 0x00 && (c[1] & 0xF0) == 0x60 && c[2] == 0x61 && c[3] == 0x56 &&
         std::memcmp(c + 4, tail, 12) == 0;
}

}  // namespace

bool dFPXImageFile::is_flashpix(const uint8_t* d, size_t n) {
  static const uint8_t magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (!d || n < 512 || std::memcmp(d, magic, 8) != 0) return false;
  unsigned shift = le16(d + 0x1E);
  if (shift < 7 || shift > 16) return false;
  uint64_t sector = uint64_t(1) << shift;
  uint64_t dir = le32(d + 0x30);
  uint64_t off = (dir + 1) * sector;  // sector -1 is the header
  if (off + 128 > n) return false;
  return flashpix_clsid(d + off + 0x50);
}

bool dFPXImageFile::is_flashpix_file(const char* path) {
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return false;
  uint8_t hdr[512];
  bool ok = std::fread(hdr, 1, 512, f) == 512;
  bool result = false;
  if (ok && hdr[0] == 0xD0 && hdr[1] == 0xCF) {
    unsigned shift = le16(hdr + 0x1E);
    if (shift >= 7 && shift <= 16) {
      uint64_t sector = uint64_t(1) << shift;
      uint64_t off = (uint64_t(le32(hdr + 0x30)) + 1) * sector;
      uint8_t entry[128];
      if (off < (uint64_t(1) << 40) && std::fseek(f, long(off), SEEK_SET) == 0 &&
          std::fread(entry, 1, 128, f) == 128)
        result = flashpix_clsid(entry + 0x50);
    }
  }
  std::fclose(f);
  return result;
}

int dFPXImageFile::read(const uint8_t*, size_t) { return status = dErrUnsupported; }
int dFPXImageFile::read(const char*, int, int) { return status = dErrUnsupported; }
int dFPXImageFile::read_imageinfo(dImageInfo&, const char*) { return dErrUnsupported; }
int dFPXImageFile::get_resolutions(const char*, int* w, int* h) {
  if (w) *w = 0;
  if (h) *h = 0;
  return 0;
}

int dFTRImageFile::read(const uint8_t*, size_t) { return status = dErrUnsupported; }
int dDCSImageFile::read(const uint8_t*, size_t) { return status = dErrUnsupported; }
int dDCSImageFile::read_info(const char*, int) {
  page_count = 0;
  return status = dErrUnsupported;
}
