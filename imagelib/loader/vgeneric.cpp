// vgeneric.cpp: the per-format readers and take steps, the choice of
// reader by content, and the image holder.
#include "vgeneric.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <new>

#include "base_file.h"
#include "kexdib.h"
#include "mif.h"
#include "vimage_qt.h"
#include "vwmf.h"
#include "xbm.h"

namespace {

// Largest XBM or MIF file read whole.
constexpr size_t kTextFileCap = size_t(64) << 20;
// 2^30 bytes.
constexpr size_t kMifFileCap = size_t(1) << 30;

// Frees the buffer that base_read_file filled, on every return path of the reader that declares
// it.
struct Bytes {
  base_bytes b{nullptr, 0};
  ~Bytes() { base_free_bytes(&b); }
};

}  // namespace

// ---------------------------------------------------------------- helpers

int filetype_from_ext(const std::string& name) {
  // A match is by suffix with case ignored, and no dot is required. "photo.JPG" gives vExtJPEG,
  // and so does "xjpg". The table entries are lowercase for the tolower comparison.
  static const struct {
    const char* ext;
    int code;
  } table[] = {{"gif", vExtGIF}, {"jpg", vExtJPEG}, {"jpeg", vExtJPEG}, {"jpe", vExtJPEG}, {"png", vExtPNG},
               {"bmp", vExtBMP}, {"tif", vExtTIFF}, {"tiff", vExtTIFF}, {"fpx", vExtFPX},  {"pcd", vExtPCD},
               {"ftr", vExtFTR}, {"mif", vExtMIF},  {"wmf", vExtWMF},   {"emf", vExtWMF}};
  for (const auto& row : table) {
    const size_t n = std::strlen(row.ext);
    if (name.size() < n) continue;
    bool same = true;
    for (size_t i = 0; i < n && same; ++i)
      same = std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) == row.ext[i];
    if (same) return row.code;
  }
  return vExtNone;
}

// Returns 0 for a null path, a failed stat, or anything other than a regular file. An empty file
// also gives 0.
int64_t file_length(const char* path) {
  struct stat st;
  if (!path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return int64_t(st.st_size);
}

bool is_fpx_name(const std::string& path) {
  // At least one character must precede the four-character tail. Only the four listed case mixes
  // match, so ".fPX" does not.
  if (path.size() < 5) return false;
  const std::string tail = path.substr(path.size() - 4);
  return tail == ".FPX" || tail == ".FPx" || tail == ".Fpx" || tail == ".fpx";
}

// ---------------------------------------------------------------- InputData

size_t InputData::read(void* dst, size_t len) {
  // Returns the bytes copied, which is fewer than len near the end, and 0 at the end or with no
  // destination.
  if (!dst || pos_ >= size_) return 0;
  const size_t n = std::min(len, size_ - pos_);
  std::memcpy(dst, data_ + pos_, n);
  pos_ += n;
  return n;
}

// Origin 0 counts from the start, 1 from pos_ and 2 from the end. Example: with size 10 and pos 4,
// seek(-5, 1) fails because -5 < -4, while seek(0, 2) puts pos_ at 10.
int InputData::seek(int64_t offset, int origin) {
  int64_t base;
  switch (origin) {
    case 0:
      base = 0;
      break;
    case 1:
      base = int64_t(pos_);
      break;
    case 2:
      base = int64_t(size_);
      break;
    default:
      return -1;
  }
  // 0 <= base + offset <= size, without overflow.
  if (offset < -base || offset > int64_t(size_) - base) return -1;
  pos_ = size_t(base + offset);
  return 0;
}

// ---------------------------------------------------------------- GIF file

int gif_fill_pixels(const dGifPage* page, dPseudoImage* image) {
  // The image must already have the page's exact size, and the raster must hold at least width x
  // height indices.
  if (!page || !image || image->empty()) return dErrNoImage;
  if (page->width != image->width || page->height != image->height) return dErrSizeMismatch;
  if (page->raster.size() < size_t(page->width) * size_t(page->height)) return dErrSizeMismatch;
  uint8_t alpha[256];
  // Every index starts opaque, and only an in-range transparent index is cleared. A 256-entry
  // table means any uint8_t pixel is a valid lookup.
  std::memset(alpha, 255, sizeof alpha);
  if (page->transparent && page->transparent_index >= 0 && page->transparent_index < 256)
    alpha[page->transparent_index] = 0;
  for (int y = 0; y < page->height; ++y) {
    const uint8_t* s = &page->raster[size_t(y) * size_t(page->width)];
    uint8_t* o = image->line(y);
    for (int x = 0; x < page->width; ++x) {
      o[2 * x] = s[x];
      o[2 * x + 1] = alpha[s[x]];
    }
  }
  return 0;
}

// A path read may end truncated and still load (see read_gif_file).
int vGifImageFile::read(const char* path) {
  status = 0;
  dGifImage gif;
  gif.set_monitor_arg(&monitor_arg());
  gif.set_max_pixels(max_pixels_);
  int st = gif.read(path);
  return read_gif(gif, st, true);
}

// A memory read must succeed fully, because read_gif accepts truncation only when from_path is
// set.
int vGifImageFile::read(const uint8_t* data, size_t size) {
  status = 0;
  dGifImage gif;
  gif.set_monitor_arg(&monitor_arg());
  gif.set_max_pixels(max_pixels_);
  int st = gif.read(data, size);
  return read_gif(gif, st, false);
}

int vGifImageFile::read_gif(dGifImage& gif, int st, bool from_path) {
  // Failures store the status and return it; success returns 1. A truncated path read gets through
  // with any page at all, and take_first_page then needs one that has an image.
  if (!(st == 0 || (from_path && st == dErrTruncated && !gif.pages.empty()))) return status = st;
  int r = take_first_page(gif);
  if (r != 0) return status = r;
  return 1;
}

int vGifImageFile::take_first_page(const dGifImage& gif) {
  const dGifPage* page = nullptr;
  for (const dGifPage& p : gif.pages)
    if (p.has_image) {
      page = &p;
      break;
    }
  if (!page) return dErrNoPage;
  std::memcpy(version, gif.version, 4);
  screen_width = gif.screen_width;
  screen_height = gif.screen_height;
  screen_flags = uint8_t(gif.screen_flags);
  background = uint8_t(gif.background);
  aspect = uint8_t(gif.aspect);
  transparent = page->transparent;
  transparent_index = page->transparent_index;
  left = page->left, top = page->top, width = page->width, height = page->height;
  interlaced = page->interlaced;
  local_map = !page->local_map.empty();
  bits_per_pixel = page->bits_per_pixel;
  // The old image is released before the new one is built, so any failure after this leaves the
  // file object without an image.
  release_image();

  auto img = std::unique_ptr<dPseudoImage>(new (std::nothrow) dPseudoImage);
  if (!img) return dErrNoMemory;
  int r = img->set_dimension(page->width, page->height, 0);
  if (r != 0) return r;
  const dColormap& map = local_map ? page->local_map : gif.global_map;
  if (map.empty()) return dErrNoColormap;
  // An index beyond the map reads opaque black.
  dColormap m = map;
  // Unlike eAnimDoc::load, the map only grows: with 2 entries and pixels up to 5 it is set to 6,
  // and a map that is already larger is kept.
  int max_index = 0;
  for (uint8_t v : page->raster) max_index = std::max<int>(max_index, v);
  if (max_index >= m.count() && m.set_count(max_index + 1) != 0) return dErrNoMemory;
  if ((r = img->set_colormap(m)) != 0) return r;
  if ((r = gif_fill_pixels(page, img.get())) != 0) return r;
  // Indices beyond a 1-bit map need the 8-bit palette DIB.
  img->bit_depth = m.count() > (1 << std::clamp(page->bits_per_pixel, 1, 8)) ? 8 : page->bits_per_pixel;
  // take hands ownership of the new image to the file object.
  take(img.release());
  // Pages whose raster was read whole: a page cut short is not counted.
  page_count =
      int(std::count_if(gif.pages.begin(), gif.pages.end(), [](const dGifPage& p) { return p.has_image; }));
  return 0;
}

int vGifImageFile::get_imageinfo(dImageInfo& info) const {
  if (!image) return dErrNoImage;
  info = dImageInfo{};
  info.type = dFileGIF;
  info.kind = dInfoGIF;
  info.width = image->width;
  info.height = image->height;
  info.canvas_width = screen_width;
  info.canvas_height = screen_height;
  info.offset_x = left;
  info.offset_y = top;
  info.bit_depth = bits_per_pixel;
  info.page_count = page_count;
  std::memcpy(info.gif.signature, signature, 4);
  std::memcpy(info.gif.version, version, 4);
  // Bit 0x40 marks an interlaced page, and bit 0x80 marks a page with its own map.
  info.gif.flag = uint8_t((interlaced ? 0x40 : 0) | (local_map ? 0x80 : 0));
  info.gif.transparent_flag = transparent ? 1 : 0;
  info.gif.transparent_index = uint8_t(transparent_index);
  info.gif.background_index = background;
  info.gif.screen_flags = screen_flags;
  info.gif.aspect = aspect;
  info.gif.interlaced = interlaced ? 1 : 0;
  return 0;
}

// ---------------------------------------------------------------- vGeneric

vGeneric::~vGeneric() { release(); }

// Each take routine returns through here, so a failed take leaves the holder empty.
bool vGeneric::fail() {
  release();
  return false;
}

void vGeneric::release() {
  anim_.reset();
  animated_ = false;
  image_.reset();
  prop_.reset();
}

bool vGeneric::is_loaded() const {
  // A failed animated load keeps anim_ with animated_ false. The image_ branch then finds no image
  // and returns false.
  if (animated_) return anim_ && anim_->doc.is_loaded();
  return image_ && image_->loaded();
}

// Needs more than one page with an image in the animated document.
bool vGeneric::is_animated() const { return is_loaded() && animated_ && anim_->doc.is_multi_frame(); }

void vGeneric::size(int& width, int& height) const {
  width = height = 0;
  if (!is_loaded()) return;
  if (animated_)
    anim_->doc.canvas_size(width, height);
  else
    image_->size(width, height);
}

// False when no property record exists, as after an XBM take.
bool vGeneric::set_file_size(int bytes) { return prop_ && prop_->set_file_size(bytes); }

namespace {

// How a palette picture's see-through pixels go into its palette DIB (the
// mode of make_index_dib).
enum class IndexKey : int {
  by_alpha = 0,     // pixels of alpha 0 take the transparent index
  every_index = 1,  // every index copied as it is; a 1-bit picture stays 1-bit
};

// Which entry is that transparent index (make_index_dib's use_alpha).
enum class KeyEntry : bool {
  added = false,       // an entry added after the map
  first_clear = true,  // the first map entry whose alpha is 0
};

}  // namespace

struct vGeneric::TakeRule {
  int filetype;                // vFile*
  IndexKey key;                // for a palette picture
  KeyEntry entry;              // for a palette picture
  vTransparency direct_class;  // given to a direct picture
};

namespace {

// The formats whose file object holds either a palette picture (made into
// a palette DIB; the picture stays with the file object) or a direct one
// (taken over).
constexpr vGeneric::TakeRule kTakePng{vFilePNG, IndexKey::by_alpha, KeyEntry::first_clear,
                                      vTransparencyUnknown};
// BMP, FPX and PCD copy every index and are declared opaque. Only PNG keys on the first clear map
// entry.
constexpr vGeneric::TakeRule kTakeBmp{vFileBMP, IndexKey::every_index, KeyEntry::added, vTransparencyOpaque};
constexpr vGeneric::TakeRule kTakeTiff{vFileTIFF, IndexKey::by_alpha, KeyEntry::added, vTransparencyUnknown};
constexpr vGeneric::TakeRule kTakeFpx{vFileFPX, IndexKey::every_index, KeyEntry::added, vTransparencyOpaque};
constexpr vGeneric::TakeRule kTakePcd{vFilePCD, IndexKey::every_index, KeyEntry::added, vTransparencyOpaque};

}  // namespace

// A type-3 palette picture is copied into a DIB, and the file keeps it. Any other picture is taken
// from the file when the file owns it, clearing the file's pointer so that it is not freed twice.
// An unowned picture is copied only when its colour class is 1, else null is passed on.
bool vGeneric::take_pseudo_or_direct(dImageFile& file, const TakeRule& rule) {
  if (!file.image) return false;
  auto img = std::unique_ptr<vImage>(new (std::nothrow) vImage);
  if (!img) return false;
  if (file.image->type() == 3) {
    if (!img->set_pseudo_image(static_cast<const dPseudoImage*>(file.image), static_cast<int>(rule.key),
                               rule.entry == KeyEntry::first_clear, 0, 0, 0, 0))
      return false;
  } else {
    dImage* picture = file.image;
    if (file.owned) {
      file.image = nullptr;
      file.owned = false;
    } else {
      picture = file.image->color_class() == 1
                    ? dCreateDirectImage(static_cast<const dDirectImage*>(file.image))
                    : nullptr;
    }
    if (!img->set_image(picture, rule.direct_class, 0, 0, 0, 0)) return false;
  }
  image_ = std::move(img);
  return true;
}

// A null prop skips the info step, as for BMP, FPX and PCD. prop_ and filetype_ are set only after
// the picture is taken.
bool vGeneric::take_by_rule(dImageFile& file, const TakeRule& rule, std::unique_ptr<vImageProp> prop) {
  release();
  if (prop) {
    dImageInfo info;
    if (file.get_imageinfo(info) != 0 || !prop->set_imageinfo(&info)) return fail();
  }
  if (!take_pseudo_or_direct(file, rule)) return fail();
  prop_ = std::move(prop);
  filetype_ = rule.filetype;
  return true;
}

bool vGeneric::take_gif(vGifImageFile& file) {
  release();
  auto prop = std::make_unique<vGifProp>();
  dImageInfo info;
  if (file.get_imageinfo(info) != 0 || !prop->set_imageinfo(&info)) return fail();
  prop->multi_frame = file.page_count > 1;
  if (!file.image || file.image->type() != 3) return fail();
  // Without a transparent colour, -1 is passed so that no index is keyed.
  const int index = info.gif.transparent_flag ? info.gif.transparent_index : -1;
  kexIndexDib* dib = make_keyed_index_dib(static_cast<const dPseudoImage*>(file.image), index);
  if (!dib) return fail();
  auto img = std::make_unique<vImage>();
  // The frame keeps its offset and the GIF screen as its canvas.
  if (!img->set_dib(dib, info.offset_x, info.offset_y, info.canvas_width, info.canvas_height)) return fail();
  image_ = std::move(img);
  prop_ = std::move(prop);
  filetype_ = vFileGIF;
  return true;
}

bool vGeneric::take_jpeg(dJPGImageFile& file) {
  release();
  auto prop = std::make_unique<vJpegProp>();
  dImageInfo info;
  file.get_imageinfo(info);
  if (!prop->set_imageinfo(&info)) return fail();
  // Only a colour-class-1 picture is accepted. It is taken when owned and copied otherwise.
  if (!file.image || file.image->color_class() != 1) return fail();
  dImage* picture = file.image;
  if (file.owned) {
    file.image = nullptr;
    file.owned = false;
  } else {
    picture = dCreateDirectImage(static_cast<const dDirectImage*>(picture));
  }
  auto img = std::make_unique<vImage>();
  if (!img->set_image(picture, vTransparencyOpaque, 0, 0, 0, 0)) return fail();
  image_ = std::move(img);
  prop_ = std::move(prop);
  filetype_ = vFileJPEG;
  return true;
}

bool vGeneric::take_png(dPNGImageFile& file) {
  return take_by_rule(file, kTakePng, std::make_unique<vPngProp>());
}

bool vGeneric::take_ftr(dFTRImageFile& file) {
  release();
  auto prop = std::make_unique<vImageProp>();
  dImageInfo info;
  if (file.get_imageinfo(info) != 0 || !prop->set_imageinfo(&info)) return fail();
  if (!file.image || file.image->color_class() != 1) return fail();
  dImage* picture = file.image;
  // Unlike JPEG, an unowned picture is not copied; the take fails.
  if (!file.owned) return fail();
  file.image = nullptr;
  file.owned = false;
  auto img = std::make_unique<vImage>();
  if (!img->set_image(picture, vTransparencyUnknown, 0, 0, 0, 0)) return fail();
  image_ = std::move(img);
  prop_ = std::move(prop);
  filetype_ = vFileFTR;
  return true;
}

// The record comes after the picture, and a file without one still loads.
bool vGeneric::take_bmp(dBMPImageFile& file) {
  // The picture is taken first. Neither get_imageinfo's nor set_imageinfo's result is checked, so
  // the load stands either way, and bmp_flag is copied only when the info is a BMP record.
  if (!take_by_rule(file, kTakeBmp, nullptr)) return false;
  auto prop = std::make_unique<vBmpProp>();
  dImageInfo info;
  file.get_imageinfo(info);
  prop->vImageProp::set_imageinfo(&info);
  if (info.kind == dInfoBMP) prop->bmp_flag = uint8_t(info.bmp.flag);
  prop_ = std::move(prop);
  return true;
}

bool vGeneric::take_tiff(dTIFImageFile& file) {
  return take_by_rule(file, kTakeTiff, std::make_unique<vTiffProp>());
}

bool vGeneric::take_fpx(dFPXImageFile& file) { return take_by_rule(file, kTakeFpx, nullptr); }

bool vGeneric::take_pcd(dPCDImageFile& file) { return take_by_rule(file, kTakePcd, nullptr); }

bool vGeneric::within_limit(int width, int height) const {
  return dCheckDimension(width, height, max_pixels_) == 0;
}

bool vGeneric::take_wmf(vWmf& wmf) {
  release();
  // The size is checked before anything is rendered. release() has already run, so nothing is left
  // behind.
  if (!within_limit(wmf.width, wmf.height)) return false;
  dDirectImage* picture = wmf.create_image(nullptr);
  if (!picture) return fail();
  auto img = std::make_unique<vImage>();
  if (!img->set_image(picture, vTransparencyUnknown, 0, 0, 0, 0)) return fail();
  image_ = std::move(img);
  prop_ = std::make_unique<vWmfProp>();
  filetype_ = vFileWMF;
  return true;
}

bool vGeneric::take_xbm(const wXbitmap& xbm) {
  release();
  if (!xbm.data || xbm.width <= 0 || xbm.height <= 0 || xbm.bytes_per_row <= 0) return false;
  // Index 0 is white and index 1 is black.
  const uint32_t palette[2] = {kex_quad(255, 255, 255), kex_quad(0, 0, 0)};
  std::unique_ptr<kexIndex1bDib> dib(make_index1_dib(xbm.width, xbm.height, 2, palette));
  if (!dib) return fail();
  // Copying the smaller of the source row and the DIB stride keeps both within bounds. Example: 3
  // bytes per row into a 4-byte stride copies 3 bytes per row.
  const size_t row = std::min<size_t>(size_t(xbm.bytes_per_row), size_t(dib->stride()));
  for (int y = 0; y < xbm.height; ++y)
    std::memcpy(dib->row(y), xbm.data + size_t(y) * size_t(xbm.bytes_per_row), row);
  auto img = std::make_unique<vImage>();
  if (!img->set_dib(dib.release(), 0, 0, 0, 0)) return fail();
  image_ = std::move(img);
  filetype_ = vFileXBM;
  return true;
}

// ---------------------------------------------------------------- path readers

template <class File, class Read>
bool vGeneric::read_as(Read read, bool (vGeneric::*take)(File&)) {
  // The file object gets the monitor and pixel limit before reading, and the take runs only after
  // a successful read.
  File f;
  f.set_monitor_arg(monitor_);
  f.set_max_pixels(max_pixels_);
  return read(f) && (this->*take)(f);
}

bool vGeneric::read_gif_file(const char* path) {
  vGifImageFile f;
  f.set_monitor_arg(monitor_);
  f.set_max_pixels(max_pixels_);
  // The whole GIF is read once to count its pages. A single page is taken as a still picture.
  if (f.read(path) <= 0) return false;
  if (f.page_count <= 1) return take_gif(f);

  // Several pages: an animated document, drawn as its first frame.
  release();
  auto prop = std::make_unique<vGifProp>();
  auto anim = std::make_unique<eWinAnimDoc>();
  // The wrapper is passed only when a monitor exists. It lives on the stack for the load call.
  MyMonitor mon(monitor_);
  const int rc = anim->doc.load(path, monitor_ ? &mon : nullptr, max_pixels_);
  // anim_ and prop_ are stored before rc is checked. On failure animated_ stays false, so
  // is_loaded reports false.
  anim_ = std::move(anim);
  prop_ = std::move(prop);
  if (rc != 0) return false;  // the document stays, not loaded
  animated_ = true;
  filetype_ = vFileGIF;
  auto* gp = static_cast<vGifProp*>(prop_.get());
  gp->gif_flag = 0;
  gp->transparent = anim_->doc.transparent_index() >= 0;
  gp->multi_frame = is_animated();
  return true;
}

bool vGeneric::read_jpeg_file(const char* path) {
  // Each path reader's lambda captures path by reference and runs inside read_as.
  return read_as<dJPGImageFile>([&](dJPGImageFile& f) { return f.read(path) > 0; }, &vGeneric::take_jpeg);
}

bool vGeneric::read_png_file(const char* path) {
  return read_as<dPNGImageFile>([&](dPNGImageFile& f) { return f.read(path) > 0; }, &vGeneric::take_png);
}

bool vGeneric::read_ftr_file(const char* path) {
  return read_as<dFTRImageFile>([&](dFTRImageFile& f) { return f.read(path) > 0; }, &vGeneric::take_ftr);
}

bool vGeneric::read_bmp_file(const char* path) {
  return read_as<dBMPImageFile>([&](dBMPImageFile& f) { return f.read(path) > 0; }, &vGeneric::take_bmp);
}

bool vGeneric::read_tiff_file(const char* path) {
  return read_as<dTIFImageFile>(
      [&](dTIFImageFile& f) {
        f.set_option(1);
        return f.read(path, 0) > 0;
      },
      &vGeneric::take_tiff);
}

bool vGeneric::read_fpx_file(const char* path) {
  if (!path || !is_fpx_name(path)) return false;
  return read_as<dFPXImageFile>([&](dFPXImageFile& f) { return f.read(path, 800, 800) > 0; },
                                &vGeneric::take_fpx);
}

bool vGeneric::read_pcd_file(const char* path) {
  // Nothing is read when the type probe reports the file unreadable.
  if (dImageFile::read_filetype(path) == dErrUnreadable) return false;
  return read_as<dPCDImageFile>([&](dPCDImageFile& f) { return f.read(path, 3) > 0; }, &vGeneric::take_pcd);
}

bool vGeneric::read_mif_file(const char* path, int index) {
  Bytes bytes;
  // The file is read whole, up to 2^30 bytes, and fmemopen wraps the buffer as a stream. The
  // stream is closed before Bytes frees the buffer at scope end.
  if (!path || base_read_file(path, 0, kMifFileCap, &bytes.b) != BASE_READ_OK) return false;
  std::FILE* file = fmemopen(bytes.b.data, bytes.b.size, "rb");
  if (!file) return false;
  const bool ok = read_mif(file, index);
  std::fclose(file);
  return ok;
}

bool vGeneric::read_mif(std::FILE* file, int index) {
  vBuffer buffer{};
  bool ok = false;
  // The MIF image comes out as a buffer that is decoded as PNG. The buffer is released on both
  // paths.
  if (read_mif_image(buffer, file, index)) {
    dPNGImageFile f;
    f.set_monitor_arg(monitor_);
    f.set_max_pixels(max_pixels_);
    ok = buffer.data && buffer.size > 0 && f.read(buffer.data, size_t(buffer.size)) > 0;
    membuf_release(buffer);
    return ok && take_png(f);
  }
  membuf_release(buffer);
  return false;
}

bool vGeneric::read_wmf_file(const char* path) {
  vWmf wmf;
  return path && wmf.read_file(path) && take_wmf(wmf);
}

bool vGeneric::read_xbm_file(const char* path) {
  Bytes bytes;
  if (!path || base_read_file(path, 0, kTextFileCap, &bytes.b) != BASE_READ_OK) return false;
  vXbmInput in(bytes.b.data, bytes.b.size);
  wXbitmap xbm;
  // The size limit is checked before the bitmap becomes a DIB.
  return xbm.read(in) && within_limit(xbm.width, xbm.height) && take_xbm(xbm);
}

// ---------------------------------------------------------------- memory readers

bool vGeneric::read_gif_memory(const uint8_t* bytes, size_t size) {
  // A GIF in memory is always taken as a still picture, never as an animated document.
  return read_as<vGifImageFile>([&](vGifImageFile& f) { return f.read(bytes, size) > 0; },
                                &vGeneric::take_gif);
}

bool vGeneric::read_jpeg_memory(const uint8_t* bytes, size_t size) {
  return read_as<dJPGImageFile>([&](dJPGImageFile& f) { return f.read(bytes, size) > 0; },
                                &vGeneric::take_jpeg);
}

bool vGeneric::read_png_memory(const uint8_t* bytes, size_t size) {
  return read_as<dPNGImageFile>([&](dPNGImageFile& f) { return f.read(bytes, size) > 0; },
                                &vGeneric::take_png);
}

bool vGeneric::read_ftr_memory(const uint8_t* bytes, size_t size) {
  return read_as<dFTRImageFile>([&](dFTRImageFile& f) { return f.read(bytes, size) > 0; },
                                &vGeneric::take_ftr);
}

bool vGeneric::read_bmp_memory(const uint8_t* bytes, size_t size) {
  return read_as<dBMPImageFile>([&](dBMPImageFile& f) { return f.read(bytes, size) > 0; },
                                &vGeneric::take_bmp);
}

bool vGeneric::read_tiff_memory(const uint8_t* bytes, size_t size) {
  // The bytes are read through an InputData stream, which lives for this call.
  InputData in(bytes, size);
  dTIFImageFile f;
  f.set_monitor_arg(monitor_);
  f.set_max_pixels(max_pixels_);
  return f.read(&in) > 0 && take_tiff(f);
}

bool vGeneric::read_xbm_memory(const uint8_t* bytes, size_t size) {
  vXbmInput in(bytes, size);
  wXbitmap xbm;
  return xbm.read(in) && within_limit(xbm.width, xbm.height) && take_xbm(xbm);
}

bool vGeneric::read_wmf_memory(const uint8_t* bytes, size_t size) {
  vWmf wmf;
  return wmf.read_memory(bytes, size) && take_wmf(wmf);
}

// ---------------------------------------------------------------- by content

bool vGeneric::read_file(const char* path) {
  release();
  // The file's content decides the reader, not its name. A type of 0 goes to the TIFF reader, and
  // 8 or 9 go to the FTR reader.
  const int t = dImageFile::read_filetype(path);
  switch (t) {
    case 0:
    case dFileTIFF:
      return read_tiff_file(path);
    case dFileBMP:
      return read_bmp_file(path);
    case dFileGIF:
      return read_gif_file(path);
    case dFileJPEG:
      return read_jpeg_file(path);
    case dFilePNG:
      return read_png_file(path);
    case 8:
    case 9:
      return read_ftr_file(path);
    case dErrUnreadable:
      return false;
    default:
      // The fallback readers are tried in this order, and the first success wins.
      return read_mif_file(path, 0) || read_fpx_file(path) || read_wmf_file(path) || read_pcd_file(path) ||
             read_xbm_file(path);
  }
}

bool vGeneric::read_memory(const uint8_t* bytes, size_t size) {
  release();
  // Unlike read_file, there is no unreadable case, and only XBM and then WMF are tried as
  // fallbacks.
  const int t = dImageFile::read_filetype(bytes, size);
  switch (t) {
    case 0:
    case dFileTIFF:
      return read_tiff_memory(bytes, size);
    case dFileBMP:
      return read_bmp_memory(bytes, size);
    case dFileGIF:
      return read_gif_memory(bytes, size);
    case dFileJPEG:
      return read_jpeg_memory(bytes, size);
    case dFilePNG:
      return read_png_memory(bytes, size);
    case 8:
    case 9:
      return read_ftr_memory(bytes, size);
    default:
      return read_xbm_memory(bytes, size) || read_wmf_memory(bytes, size);
  }
}

// ---------------------------------------------------------------- still / animated

bool vGeneric::freeze_animation() {
  // A still picture is left alone and counts as success. An animated holder that failed to load
  // gives false.
  if (!animated_) return true;
  if (!is_loaded()) return false;
  const eAnimDoc& doc = anim_->doc;
  int cw = 0, ch = 0, fx = 0, fy = 0;
  doc.canvas_size(cw, ch);
  doc.frame_offset(fx, fy);
  auto img = std::make_unique<vImage>();
  if (doc.image_kind() == 5) {
    if (!img->set_image(anim_->to_direct_image(), vTransparencyUnknown, fx, fy, cw, ch)) return false;
  } else if (doc.image_kind() == 6) {
    const dImagePtr<dPseudoImage> pseudo(anim_->to_pseudo_image());
    if (!pseudo) return false;
    const int t = doc.transparency();
    // Transparency outside 1..3 becomes 0. After a load it is always 1 or 2.
    const int mode = t >= 1 && t <= 3 ? t : 0;
    if (!img->set_pseudo_image(pseudo.get(), mode, true, fx, fy, cw, ch)) return false;
  } else {
    return false;
  }
  image_ = std::move(img);
  // The animation is dropped only after the new picture is in place, so a failed freeze keeps it.
  anim_.reset();
  animated_ = false;
  return true;
}

bool vGeneric::resize(int width, int height) {
  // An animation is frozen into a still picture before resizing.
  if (!is_loaded() || !freeze_animation()) return false;
  return image_->resize(width, height);
}

void vGeneric::draw(vDevice& device, int left, int top, int right, int bottom, int offset_x, int offset_y,
                    bool centre, int mode, bool opaque, const CPalette* palette) const {
  if (!is_loaded()) return;
  if (animated_) {
    // The animated path takes mode before centre and has no palette argument.
    anim_->draw(device, left, top, right, bottom, offset_x, offset_y, mode, centre, opaque);
    return;
  }
  image_->draw(device, left, top, right, bottom, offset_x, offset_y, centre, mode, opaque, palette);
}

void vGeneric::draw(QImage& target, int left, int top, int right, int bottom, int offset_x, int offset_y,
                    bool centre, int mode, bool opaque, const CPalette* palette) const {
  if (!is_loaded()) return;
  // The QImage is wrapped as a device, drawn into, and the device's result is written back to it.
  vDevice device = v_device_of(target);
  draw(device, left, top, right, bottom, offset_x, offset_y, centre, mode, opaque, palette);
  v_apply_device(target, device);
}

// ---------------------------------------------------------------- holder

bool vImageHolder::read_file(const char* path) {
  release();
  // A new vGeneric is made for each read. A failed read leaves it in place with nothing loaded.
  generic_ = std::make_unique<vGeneric>(monitor);
  if (!generic_->read_file(path)) return false;
  const int64_t len = file_length(path);
  // The file length is clamped to INT_MAX, and set_file_size's result is not used.
  generic_->set_file_size(int(std::min<int64_t>(len, INT_MAX)));
  return true;
}

void vImageHolder::size(int& width, int& height) const {
  width = height = 0;
  if (generic_) generic_->size(width, height);
}
int vImageHolder::width() const {
  int w, h;
  size(w, h);
  return w;
}
int vImageHolder::height() const {
  int w, h;
  size(w, h);
  return h;
}

void vImageHolder::draw(QImage& target, int left, int top, int right, int bottom, int offset_x, int offset_y,
                        bool centre, int mode, bool opaque, const CPalette* palette) const {
  if (generic_)
    generic_->draw(target, left, top, right, bottom, offset_x, offset_y, centre, mode, opaque, palette);
}
void vImageHolder::draw(vDevice& device, int left, int top, int right, int bottom, int offset_x, int offset_y,
                        bool centre, int mode, bool opaque, const CPalette* palette) const {
  if (generic_)
    generic_->draw(device, left, top, right, bottom, offset_x, offset_y, centre, mode, opaque, palette);
}

bool vImageHolder::resize(int width, int height) { return generic_ && generic_->resize(width, height); }

void vImageHolder::release() { generic_.reset(); }
