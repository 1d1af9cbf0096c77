// Image types of the codec layer.
//
// dDirectImage: 4 bytes a pixel in the order blue, green, red, alpha
// (alpha 255 = opaque). dPseudoImage: 2 bytes a pixel (palette index, alpha)
// with a dColormap. Rows are line_size() bytes apart starting at buffer();
// a freshly sized image is all zero bytes.
//
// Ownership: every function of this layer that returns an image returns a new
// one; the caller owns it. Code above this layer holds pictures in a
// dImagePtr (below) and never frees them by hand.
//
// Status conventions (see README.md): file reads give a value above 0 on
// success, operations give 0 on success, probes give a type code or -1
// (not recognised) / -2010 (unreadable). Failure codes are the negative
// constants of dStatus below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Failure codes shared by the whole codec layer.
enum dStatus : int {
  dOK = 0,
  dErrNoMemory = -1000,      // an allocation failed
  dErrArgument = -1100,      // bad argument (size, depth, null image ...)
  dErrSizeMismatch = -1120,  // page and image sizes differ
  dErrNoImage = -1200,       // nothing to work on
  dErrUnreadable = -2010,    // file cannot be opened or read
  dErrTruncated = -2020,     // data ends early (GIF: some pages were read)
  dErrFormat = -2030,        // malformed data
  dErrUnsupported = -2040,   // valid data of a kind this layer does not read
  dErrTooLarge = -2050,      // claimed dimensions beyond the cap (JPEG: more blocks than the file may claim)
  dErrTooManyScans = -2055,  // a JPEG with more scans than any reader here takes
  dErrAborted = -2060,       // the progress callback asked to stop
  dErrWrite = -2070,         // writing failed
  dErrNoColormap = -2120,    // a palette picture without any colour map
  dErrNoPage = -2130,        // a multi-page file without a picture page
};

// A short English reason for a status of dStatus ("malformed data"); one
// text for unknown codes.
const char* dStatusText(int status);

// Dimension caps, checked before any pixel buffer is allocated.
constexpr int dMaxImageSide = 65500;
constexpr int64_t dMaxImagePixels = int64_t(1) << 28;  // 268 M pixels

// One direct pixel as it lies in memory.
struct ARGB {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
  uint8_t alpha;
};
static_assert(sizeof(ARGB) == 4);

// ---------------------------------------------------------------- progress

// The record handed to a progress callback. total sits at byte 4, done at
// byte 8 of the record.
struct dMonitorRecord {
  int32_t stage = 0;  // 0 = reading/working, 1 = finished
  int32_t total = 0;
  int32_t done = 0;
};
static_assert(offsetof(dMonitorRecord, total) == 4);
static_assert(offsetof(dMonitorRecord, done) == 8);

// Callback: nonzero continues, 0 aborts the running read or operation.
using dMonitorFunc = int (*)(const dMonitorRecord* record, void* user);

struct dMonitorArg {
  dMonitorFunc func = nullptr;
  void* user = nullptr;
};

// Base of everything that can report progress (file objects, images).
class dMonitorBase {
 public:
  // Copies the argument; null detaches.
  void set_monitor_arg(const dMonitorArg* arg);
  const dMonitorArg& monitor_arg() const { return monitor_; }
  bool has_monitor() const { return monitor_.func != nullptr; }

  // Reports done of total; false when the callback asked to stop.
  bool report_progress(int64_t done, int64_t total, int stage = 0) const;

 protected:
  dMonitorArg monitor_;
};

// ---------------------------------------------------------------- colour map

// One colour-map entry: 6 bytes (red, green, blue, alpha, 16-bit index).
struct dColorEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 255;
  uint16_t index = 0;
};
static_assert(sizeof(dColorEntry) == 6);

class dColormap {
 public:
  static constexpr int max_entries = 256;

  dColormap() = default;
  explicit dColormap(int count) { set_count(count); }

  // 0 on success; counts outside 0..256 are refused (dErrArgument).
  // New entries are black, opaque, with index = their position.
  int set_count(int count);
  int count() const { return int(entries_.size()); }
  bool empty() const { return entries_.empty(); }

  dColorEntry& operator[](int i) { return entries_[size_t(i)]; }
  const dColorEntry& operator[](int i) const { return entries_[size_t(i)]; }
  dColorEntry* entries() { return entries_.data(); }
  const dColorEntry* entries() const { return entries_.data(); }

  void set(int i, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);

  // When set, only entries 10 to 245 may be used (the others are reserved
  // for the system palette of 8-bit displays).
  bool limit_10_245 = false;

 private:
  std::vector<dColorEntry> entries_;
};

// ---------------------------------------------------------------- images

class dImage : public dMonitorBase {
 public:
  virtual ~dImage();
  dImage(const dImage&) = delete;
  dImage& operator=(const dImage&) = delete;

  // 1 = direct, 2 = pseudo.
  virtual int color_class() const = 0;
  // 1 = direct 32-bit, 3 = pseudo.
  virtual int type() const = 0;
  // Bytes a pixel: 4 direct, 2 pseudo.
  virtual int pixel_size() const = 0;

  // Sizes the image to width x height with every byte 0. The third argument
  // is reserved and passed as 0. Gives 0, dErrArgument for a side of 0 or
  // less, dErrTooLarge beyond the caps, dErrNoMemory. On failure the image
  // keeps its old content.
  int set_dimension(int w, int h, int reserved = 0);

  int line_size() const { return width * pixel_size(); }
  uint8_t* buffer() { return data_; }
  const uint8_t* buffer() const { return data_; }
  uint8_t* line(int y) { return data_ + size_t(y) * size_t(line_size()); }
  const uint8_t* line(int y) const { return data_ + size_t(y) * size_t(line_size()); }
  bool empty() const { return data_ == nullptr; }

  // Public for the callers' convenience; change them only via set_dimension.
  int width = 0;
  int height = 0;
  size_t byte_size = 0;

 protected:
  dImage() = default;
  // Copies size and pixels of another image of the same pixel size.
  int copy_pixels_from(const dImage& other);

 private:
  uint8_t* data_ = nullptr;
};

class dDirectImage : public dImage {
 public:
  dDirectImage() = default;
  int color_class() const override { return 1; }
  int type() const override { return 1; }
  int pixel_size() const override { return 4; }

  ARGB* pixels(int y) { return reinterpret_cast<ARGB*>(line(y)); }
  const ARGB* pixels(int y) const { return reinterpret_cast<const ARGB*>(line(y)); }
  ARGB& at(int x, int y) { return pixels(y)[x]; }
  const ARGB& at(int x, int y) const { return pixels(y)[x]; }

  // 0 on success; a copy of size and pixels.
  int copy_from(const dDirectImage& other) { return copy_pixels_from(other); }
};

class dPseudoImage : public dImage {
 public:
  dPseudoImage() = default;
  int color_class() const override { return 2; }
  int type() const override { return 3; }
  int pixel_size() const override { return 2; }

  // Pixel bytes: [2x] = index, [2x+1] = alpha.
  uint8_t& index_at(int x, int y) { return line(y)[2 * x]; }
  uint8_t& alpha_at(int x, int y) { return line(y)[2 * x + 1]; }
  uint8_t index_at(int x, int y) const { return line(y)[2 * x]; }
  uint8_t alpha_at(int x, int y) const { return line(y)[2 * x + 1]; }

  // 0 on success; refuses an empty map or one above 256 entries.
  int set_colormap(const dColormap& map);
  const dColormap& colormap() const { return colormap_; }
  dColormap& colormap() { return colormap_; }

  // Bits a pixel of the picture's source (1, 4 or 8); pixels always take
  // 2 bytes here, this only tells how many colours the source could use.
  int bit_depth = 8;

  // 0 on success; a copy of size, pixels, colour map and depth.
  int copy_from(const dPseudoImage& other);

 private:
  dColormap colormap_;
};

// Empty images, or copies (null when the copy fails or src is null).
dDirectImage* dCreateDirectImage();
dDirectImage* dCreateDirectImage(const dDirectImage* src);
dPseudoImage* dCreatePseudoImage();
dPseudoImage* dCreatePseudoImage(const dPseudoImage* src);
// Direct image of the given size, every pixel the given colour; null on failure.
dDirectImage* dCreateDirectImage(int w, int h, ARGB fill);

void dDestroyImage(dImage* image);
void dDestroyDirectImage(dDirectImage* image);
void dDestroyPseudoImage(dPseudoImage* image);

// The owner of a picture: frees it with dDestroyImage.
//   dImagePtr<dDirectImage> img(dPromoteImage(src));
struct dImageDeleter {
  void operator()(dImage* image) const { dDestroyImage(image); }
};
template <class T = dImage>
using dImagePtr = std::unique_ptr<T, dImageDeleter>;

// Checks a claimed size against the caps (and an optional lower pixel
// limit, 0 = none) before anything is allocated. 0 or dErrArgument /
// dErrTooLarge.
int dCheckDimension(int64_t w, int64_t h, int64_t max_pixels = 0);

// ---------------------------------------------------------------- metadata

// Quantisation table of a JPEG file (64 values in natural order).
class dQTable {
 public:
  uint16_t values[64] = {};
  bool present = false;
  // The IJG quality (1..100) whose scaled standard table comes closest, or
  // 0 when no table is present.
  int get_q_level() const;

 protected:
  explicit dQTable(bool chroma) : chroma_(chroma) {}
  bool chroma_;
};
class dYQTable : public dQTable {
 public:
  dYQTable() : dQTable(false) {}
};
class dCQTable : public dQTable {
 public:
  dCQTable() : dQTable(true) {}
};

// One TIFF/EXIF directory entry kept as raw bytes.
struct dTagEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  std::vector<uint8_t> value;  // in the byte order of the file
};

// TIFF information: the tags of the first image directory.
class dTiffInfo {
 public:
  bool little_endian = true;
  std::vector<dTagEntry> entries;
  // Copies another record; nonzero = success.
  int Save(const dTiffInfo& other) {
    little_endian = other.little_endian;
    entries = other.entries;
    return 1;
  }
  const dTagEntry* find(uint16_t tag) const;
};

// EXIF directory: the raw APP1 "Exif" payload (TIFF header onwards) and its
// parsed EXIF sub-directory entries.
class ExifDirInfo {
 public:
  std::vector<uint8_t> raw;
  std::vector<dTagEntry> entries;
  // Copies another record; nonzero = success.
  int Set(const ExifDirInfo& other) {
    raw = other.raw;
    entries = other.entries;
    return 1;
  }
  const dTagEntry* find(uint16_t tag) const;
  // DateTimeOriginal (0x9003) as text, empty when absent.
  std::string date_time_original() const;
};

struct dPNGtext {
  std::string keyword;
  std::string text;
  bool compressed = false;
};

class dPNGtextChunk {
 public:
  std::vector<dPNGtext> texts;
  // Copies count texts; nonzero = success.
  int set_value(const dPNGtext* values, int count) {
    if (count < 0 || (count > 0 && !values)) return 0;
    texts.assign(values, values + count);
    return 1;
  }
};

struct dPNGchunk {
  char name[5] = {};
  std::vector<uint8_t> data;
};

class dPNGPrivateChunk {
 public:
  std::vector<dPNGchunk> chunks;
  int set_pchunks(const dPNGPrivateChunk& other) {
    chunks = other.chunks;
    return 1;
  }
};

// ---------------------------------------------------------------- info

// Information kinds of dImageInfo::kind.
enum dInfoKind : int {
  dInfoNone = 0,
  dInfoBMP = 1,
  dInfoGIF = 2,
  dInfoJPEG = 3,
  dInfoTIFF = 4,
  dInfoPCD = 5,
  dInfoPNG = 7,
};

struct dImageInfo {
  int type = -1;         // file type code as read_filetype gives it
  int kind = dInfoNone;  // which per-format part below is filled
  int width = 0;
  int height = 0;
  int canvas_width = 0;  // logical screen (GIF), else the image size
  int canvas_height = 0;
  int offset_x = 0;
  int offset_y = 0;
  double x_resolution = 72.0;  // dots per inch
  double y_resolution = 72.0;
  int bit_depth = 0;   // bits a pixel of the file
  int page_count = 0;  // GIF, TIFF: pages; others 1

  struct Bmp {
    int header_size = 0;  // 12, 40, 108, 124 ...
    int compression = 0;
    bool top_down = false;
    int flag = 0;  // 1 = top-down rows
  } bmp;

  struct Gif {
    char signature[4] = {'G', 'I', 'F', 0};
    char version[4] = {'8', '9', 'a', 0};
    uint8_t flag = 0;              // packed fields of the first image descriptor
    uint8_t transparent_flag = 0;  // the first page has a transparent colour
    uint8_t transparent_index = 0;
    uint8_t background_index = 0;
    uint8_t screen_flags = 0;  // packed fields of the screen descriptor
    uint8_t aspect = 0;
    uint8_t interlaced = 0;
  } gif;

  struct Jpeg {
    int mode = 3;        // 1 grey, 3 YCbCr, 4 CMYK, 5 YCCK, 2 RGB
    int h_sampling = 2;  // of the first component
    int v_sampling = 1;
    int flag = 0;                // bit 0 progressive, bit 1 arithmetic coding
    std::vector<uint8_t> bytes;  // raw JFIF APP0 payload when present
    dYQTable yq;
    dCQTable cq;
    bool has_tiff = false;
    bool has_exif = false;
    dTiffInfo tiff;
    ExifDirInfo exif;
  } jpeg;

  struct Png {
    int interlace = 0;  // 1 = Adam7
    int color_type = 0;
    dPNGtextChunk text;
    dPNGPrivateChunk pchunks;
  } png;

  struct Tiff {
    int compression = 0;
    int photometric = 0;
    bool has_exif = false;
    dTiffInfo info;
    ExifDirInfo exif;
  } tiff;
};
