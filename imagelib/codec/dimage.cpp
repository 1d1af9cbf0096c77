// dimage.cpp - the image types' storage: progress reports, colour maps,
// dimension checks, pixel buffers, create and destroy, quantisation levels and
// TIFF and EXIF tag look-ups.
#include "dimage.h"

#include <cstdlib>
#include <cstring>
#include <limits>

// ---------------------------------------------------------------- progress

void dMonitorBase::set_monitor_arg(const dMonitorArg* arg) { monitor_ = arg ? *arg : dMonitorArg{}; }

bool dMonitorBase::report_progress(int64_t done, int64_t total, int stage) const {
  if (!monitor_.func) return true;
  dMonitorRecord rec;
  rec.stage = stage;
  // Counts beyond 32 bits are scaled down together so the ratio stays.
  while (total > std::numeric_limits<int32_t>::max()) {
    total >>= 1;
    done >>= 1;
  }
  rec.total = int32_t(total);
  rec.done = int32_t(done < 0 ? 0 : (done > total ? total : done));
  return monitor_.func(&rec, monitor_.user) != 0;
}

// ---------------------------------------------------------------- colour map

int dColormap::set_count(int count) {
  if (count < 0 || count > max_entries) return dErrArgument;
  size_t old = entries_.size();
  entries_.resize(size_t(count));
  for (size_t i = old; i < entries_.size(); ++i) {
    entries_[i] = dColorEntry{};
    entries_[i].index = uint16_t(i);
  }
  return dOK;
}

// Precondition: 0 <= i < count(). set also rewrites index to i, so an entry's index keeps matching
// its slot.
void dColormap::set(int i, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  dColorEntry& e = entries_[size_t(i)];
  e.red = r;
  e.green = g;
  e.blue = b;
  e.alpha = a;
  e.index = uint16_t(i);
}

// ---------------------------------------------------------------- images

const char* dStatusText(int status) {
  // dOK gets its own text. Codes not listed here give "failed", and that includes positive read
  // results.
  switch (status) {
    case dOK:
      return "done";
    case dErrNoMemory:
      return "out of memory";
    case dErrArgument:
      return "bad argument";
    case dErrSizeMismatch:
      return "page and image sizes differ";
    case dErrNoImage:
      return "no picture";
    case dErrUnreadable:
      return "cannot be read";
    case dErrTruncated:
      return "the data ends early";
    case dErrFormat:
      return "malformed data";
    case dErrUnsupported:
      return "a kind of file this program does not read";
    case dErrTooLarge:
      return "the picture claims more than its file can hold or is larger than allowed";
    case dErrTooManyScans:
      return "the JPEG has more scans than allowed (a damaged or hostile file)";
    case dErrAborted:
      return "stopped";
    case dErrWrite:
      return "cannot be written";
    case dErrNoColormap:
      return "a palette picture without a colour map";
    case dErrNoPage:
      return "no picture page";
    default:
      return "failed";
  }
}

// Each side is checked before the product, so w*h is at most 65500*65500 and cannot overflow
// int64. A max_pixels of 0, or one above dMaxImagePixels, leaves the fixed cap in force. For
// example, 4000 x 3000 with max_pixels 10000000 is 12000000 pixels and gives dErrTooLarge.
int dCheckDimension(int64_t w, int64_t h, int64_t max_pixels) {
  if (w <= 0 || h <= 0) return dErrArgument;
  if (w > dMaxImageSide || h > dMaxImageSide) return dErrTooLarge;
  int64_t limit = dMaxImagePixels;
  if (max_pixels > 0 && max_pixels < limit) limit = max_pixels;
  if (w * h > limit) return dErrTooLarge;
  return dOK;
}

dImage::~dImage() { std::free(data_); }

int dImage::set_dimension(int w, int h, int /*reserved*/) {
  int st = dCheckDimension(w, h);
  if (st != dOK) return st;
  // The caps allow at most 2^28 pixels of 4 bytes each, so the product stays within 2^30.
  size_t bytes = size_t(w) * size_t(h) * size_t(pixel_size());
  void* p = std::calloc(bytes, 1);
  if (!p) return dErrNoMemory;
  // The old buffer is freed only once the new one exists, so a failed allocation leaves width,
  // height and pixels as they were.
  std::free(data_);
  data_ = static_cast<uint8_t*>(p);
  width = w;
  height = h;
  byte_size = bytes;
  return dOK;
}

int dImage::copy_pixels_from(const dImage& other) {
  // Copying from itself returns early, because set_dimension below would free the source's own
  // buffer before the memcpy.
  if (&other == this) return dOK;
  if (other.pixel_size() != pixel_size() || other.empty()) return dErrArgument;
  // A new zeroed buffer is always allocated, even when the sizes are equal. Because the pixel
  // sizes match, byte_size then equals the source's.
  int st = set_dimension(other.width, other.height, 0);
  if (st != dOK) return st;
  std::memcpy(data_, other.data_, byte_size);
  return dOK;
}

int dPseudoImage::set_colormap(const dColormap& map) {
  // The whole map is copied, its limit_10_245 flag included, and the image's old map is replaced.
  if (map.count() < 1 || map.count() > dColormap::max_entries) return dErrArgument;
  colormap_ = map;
  return dOK;
}

int dPseudoImage::copy_from(const dPseudoImage& other) {
  int st = copy_pixels_from(other);
  if (st != dOK) return st;
  // Map and depth are copied only after the pixels succeed, so a failed copy leaves them
  // untouched.
  colormap_ = other.colormap_;
  bit_depth = other.bit_depth;
  return dOK;
}

dDirectImage* dCreateDirectImage() { return new (std::nothrow) dDirectImage; }

dDirectImage* dCreateDirectImage(const dDirectImage* src) {
  // A null source gives null. An empty source gives an empty image, because copy_from refuses
  // empty images.
  if (!src) return nullptr;
  dDirectImage* img = new (std::nothrow) dDirectImage;
  if (!img) return nullptr;
  if (!src->empty() && img->copy_from(*src) != dOK) {
    delete img;
    return nullptr;
  }
  return img;
}

dDirectImage* dCreateDirectImage(int w, int h, ARGB fill) {
  dDirectImage* img = new (std::nothrow) dDirectImage;
  if (!img) return nullptr;
  // set_dimension rejects bad sizes and zeroes the buffer. Each pixel is then overwritten with
  // fill, row by row through pixels(y).
  if (img->set_dimension(w, h, 0) != dOK) {
    delete img;
    return nullptr;
  }
  for (int y = 0; y < h; ++y) {
    ARGB* row = img->pixels(y);
    for (int x = 0; x < w; ++x) row[x] = fill;
  }
  return img;
}

dPseudoImage* dCreatePseudoImage() { return new (std::nothrow) dPseudoImage; }

dPseudoImage* dCreatePseudoImage(const dPseudoImage* src) {
  if (!src) return nullptr;
  dPseudoImage* img = new (std::nothrow) dPseudoImage;
  if (!img) return nullptr;
  // copy_from refuses an empty source, so an empty one passes on only its colour map and bit
  // depth.
  if (!src->empty()) {
    if (img->copy_from(*src) != dOK) {
      delete img;
      return nullptr;
    }
  } else {
    img->colormap() = src->colormap();
    img->bit_depth = src->bit_depth;
  }
  return img;
}

// Each of these deletes through the virtual destructor, which frees the pixel buffer. As with
// delete, null is allowed.
void dDestroyImage(dImage* image) { delete image; }
void dDestroyDirectImage(dDirectImage* image) { delete image; }
void dDestroyPseudoImage(dPseudoImage* image) { delete image; }

// ---------------------------------------------------------------- metadata

namespace {

// The example tables of the JPEG standard (Annex K), natural order.
const uint16_t kStdLuma[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                               14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                               18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                               49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const uint16_t kStdChroma[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                 24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

}  // namespace

int dQTable::get_q_level() const {
  // With no table present the result is 0, which lies outside the 1..100 range of real levels.
  if (!present) return 0;
  const uint16_t* base = chroma_ ? kStdChroma : kStdLuma;
  int best = 0;
  int64_t best_err = std::numeric_limits<int64_t>::max();
  for (int q = 1; q <= 100; ++q) {
    // IJG quality scaling (jcparam.c's jpeg_quality_scaling and rounding).
    int scale = q < 50 ? 5000 / q : 200 - 2 * q;
    int64_t err = 0;
    for (int i = 0; i < 64; ++i) {
      // Each value is rounded, then clamped to 1..255. For example, q 75 gives scale 50 and turns
      // a base of 16 into (800+50)/100 = 8; q 25 gives scale 200 and turns it into 32.
      int64_t v = (int64_t(base[i]) * scale + 50) / 100;
      if (v < 1) v = 1;
      if (v > 255) v = 255;
      int64_t d = v - values[i];
      // The error is the sum of squared differences over all 64 entries.
      err += d * d;
    }
    // Strict less-than keeps the lowest quality when several give the same error.
    if (err < best_err) {
      best_err = err;
      best = q;
    }
  }
  return best;
}

static const dTagEntry* find_tag(const std::vector<dTagEntry>& v, uint16_t tag) {
  // The search is linear, so when a tag appears twice the first entry wins.
  for (const dTagEntry& e : v)
    if (e.tag == tag) return &e;
  return nullptr;
}

const dTagEntry* dTiffInfo::find(uint16_t tag) const { return find_tag(entries, tag); }
const dTagEntry* ExifDirInfo::find(uint16_t tag) const { return find_tag(entries, tag); }

std::string ExifDirInfo::date_time_original() const {
  const dTagEntry* e = find(0x9003);
  // An entry whose type field is not 2 counts as absent.
  if (!e || e->type != 2) return {};
  std::string s(e->value.begin(), e->value.end());
  // The value is raw bytes and may carry a terminating NUL, so the text stops at the first one.
  size_t z = s.find('\0');
  if (z != std::string::npos) s.resize(z);
  return s;
}
