// vwmf.cpp: metafile loading, natural size and the two-render alpha rule.
//
// Loading tries an EMF first, then a plain WMF, then a placeable WMF, and
// keeps every kind as one picture with a frame in 0.01 mm. Rendering plays
// the picture twice, on black and on white, without antialiasing, so a
// pixel the metafile paints comes out the same both times and every other
// pixel differs; that difference becomes the alpha channel. The drawing is
// done by the installed player (the Qt half); without one nothing is drawn.
#include "vwmf.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "base_endian.h"
#include "base_file.h"
#include "dimage.h"

namespace {

constexpr int32_t plain_wmf_extent = 1000;  // 10 mm
constexpr size_t placeable_header = 22;

// Set once by the Qt half as the program starts; atomic so that a worker
// thread that draws a metafile sees it.
std::atomic<vWmfPlayer> installed_player{nullptr};

uint8_t* vector_room(void* ctx, size_t n) {
  auto* v = static_cast<std::vector<uint8_t>*>(ctx);
  v->resize(n);
  return v->data();
}

// Reads a whole file into memory; false when it cannot be read, is empty or
// is larger than the player accepts.
bool read_whole(const std::string& path, std::vector<uint8_t>& out) {
  size_t len = 0;
  return base_read_file_to(path.c_str(), 0, size_t(mf_max_bytes), vector_room, &out, &len) == BASE_READ_OK;
}

}  // namespace

void vWmfInstallPlayer(vWmfPlayer player) { installed_player.store(player); }

vWmfPlayer vWmfInstalledPlayer() { return installed_player.load(); }

int wmf_natural_pixels(int64_t frame_extent, int dpi) {
  const float product = float(int64_t(dpi) * frame_extent);
  const float px = product * vWmfFrameFactor;
  if (!std::isfinite(px) || px >= 2147483647.0f || px <= -2147483647.0f) return 0;
  return int(px);  // truncates toward zero
}

int32_t wmf_placeable_extent(int16_t low, int16_t high, uint16_t units_per_inch) {
  if (units_per_inch == 0) return 0;
  const uint32_t span = uint32_t(int32_t(high) - int32_t(low)) * 2540u;
  return int32_t(span / units_per_inch);
}

void wmf_merge_renders(const uint8_t* on_black, const uint8_t* on_white, int in_stride, int width, int height,
                       uint8_t* out, int out_stride) {
  for (int y = 0; y < height; ++y) {
    const uint8_t* b = on_black + size_t(y) * size_t(in_stride);
    const uint8_t* w = on_white + size_t(y) * size_t(in_stride);
    uint8_t* o = out + size_t(y) * size_t(out_stride);
    for (int x = 0; x < width; ++x, b += 4, w += 4, o += 4) {
      if (b[0] == w[0] && b[1] == w[1] && b[2] == w[2]) {
        o[0] = b[0];
        o[1] = b[1];
        o[2] = b[2];
        o[3] = 255;
      } else {
        o[0] = o[1] = o[2] = 255;
        o[3] = 0;
      }
    }
  }
}

// ---------------------------------------------------------------- vWmf

vWmf::vWmf() = default;
vWmf::~vWmf() = default;

bool vWmf::take(std::unique_ptr<mf_picture> pic) {
  pic_ = std::move(pic);
  width = height = 0;
  return calc_size();
}

bool vWmf::read_file(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!read_whole(path, bytes)) return false;

  if (mf_is_emf(bytes.data(), bytes.size())) {
    auto pic = std::make_unique<mf_picture>();
    pic->data = std::move(bytes);
    if (!mf_read_emf_frame(*pic)) return false;
    return take(std::move(pic));
  }
  if (mf_is_wmf(bytes.data(), bytes.size())) {
    vMetafilePict pict;
    pict.mm = 8;
    pict.x_ext = plain_wmf_extent;
    pict.y_ext = plain_wmf_extent;
    pict.bits = std::move(bytes);
    return read_metafilepict(pict);
  }
  if (bytes.size() < placeable_header || base_le32(bytes.data()) != vWmfPlaceableKey) return false;
  const uint8_t* h = bytes.data();
  const int16_t left = int16_t(base_le16(h + 6)), top = int16_t(base_le16(h + 8));
  const int16_t right = int16_t(base_le16(h + 10)), bottom = int16_t(base_le16(h + 12));
  const uint16_t upi = base_le16(h + 14);
  if (upi == 0) return false;  // no scale: nothing sensible to draw
  const size_t rest = bytes.size() - placeable_header;
  if (rest < 18) return false;
  const uint64_t wmf_bytes = uint64_t(base_le32(h + placeable_header + 6)) * 2;
  if (wmf_bytes < 18 || wmf_bytes > rest) return false;  // data would end early
  auto pic = std::make_unique<mf_picture>();
  pic->data.assign(bytes.begin() + placeable_header,
                   bytes.begin() + ptrdiff_t(placeable_header + size_t(wmf_bytes)));
  if (!mf_is_wmf(pic->data.data(), pic->data.size())) return false;
  pic->kind = mf_kind::wmf;
  pic->frame_right = wmf_placeable_extent(left, right, upi);
  pic->frame_bottom = wmf_placeable_extent(top, bottom, upi);
  pic->has_bbox = true;
  pic->bbox_left = left;
  pic->bbox_top = top;
  pic->bbox_right = right;
  pic->bbox_bottom = bottom;
  return take(std::move(pic));
}

bool vWmf::read_metafilepict(const vMetafilePict& pict) {
  if (pict.bits.size() > mf_max_bytes || !mf_is_wmf(pict.bits.data(), pict.bits.size())) return false;
  auto pic = std::make_unique<mf_picture>();
  pic->kind = mf_kind::wmf;
  pic->data = pict.bits;
  pic->frame_right = pict.x_ext;
  pic->frame_bottom = pict.y_ext;
  return take(std::move(pic));
}

bool vWmf::read_memory(const void* data, size_t size) {
  if (!data || size < 12 + 18 || size - 12 > mf_max_bytes) return false;  // before copying
  const uint8_t* p = static_cast<const uint8_t*>(data);
  vMetafilePict pict;
  pict.mm = int32_t(base_le32(p));
  pict.x_ext = int32_t(base_le32(p + 4));
  pict.y_ext = int32_t(base_le32(p + 8));
  pict.bits.assign(p + 12, p + size);
  return read_metafilepict(pict);
}

bool vWmf::calc_size() {
  width = height = 0;
  if (!pic_) return false;
  const int64_t fw = int64_t(pic_->frame_right) - pic_->frame_left;
  const int64_t fh = int64_t(pic_->frame_bottom) - pic_->frame_top;
  const int w = wmf_natural_pixels(fw, vWmfScreenDpi);
  const int h = wmf_natural_pixels(fh, vWmfScreenDpi);
  if (w <= 0 || h <= 0 || w > mf_max_side || h > mf_max_side) return false;
  width = w;
  height = h;
  return true;
}

dDirectImage* vWmf::create_image(const vWmfSize* size) {
  if (!pic_) return nullptr;
  const int w = size ? size->width : width;
  const int h = size ? size->height : height;
  if (w <= 0 || h <= 0 || w > mf_max_side || h > mf_max_side || int64_t(w) * h > vWmfMaxPixels)
    return nullptr;
  vWmfHelper on_black, on_white;
  if (!on_black.render(*pic_, w, h, 0) || !on_white.render(*pic_, w, h, 255)) return nullptr;
  dImagePtr<dDirectImage> img(dCreateDirectImage());
  if (!img || img->set_dimension(w, h, 0) != 0) return nullptr;
  std::memset(img->buffer(), 0, img->byte_size);
  wmf_merge_renders(on_black.bits(), on_white.bits(), on_black.stride(), w, h, img->buffer(),
                    img->line_size());
  return img.release();
}

// ---------------------------------------------------------------- vWmfHelper

vWmfHelper::vWmfHelper() = default;
vWmfHelper::~vWmfHelper() { release(); }

void vWmfHelper::release() {
  bits_.reset();
  stride_ = 0;
}

bool vWmfHelper::render(const mf_picture& pic, int width, int height, uint8_t fill) {
  release();
  const vWmfPlayer player = vWmfInstalledPlayer();
  if (!player) return false;  // a program without the drawing half
  if (width <= 0 || height <= 0 || width > mf_max_side || height > mf_max_side ||
      int64_t(width) * height > vWmfMaxPixels)
    return false;
  const int stride = width * 4;
  std::unique_ptr<uint8_t[]> bits(new (std::nothrow) uint8_t[size_t(stride) * size_t(height)]);
  if (!bits || !player(pic, width, height, fill, bits.get(), stride)) return false;
  bits_ = std::move(bits);
  stride_ = stride;
  return true;
}
