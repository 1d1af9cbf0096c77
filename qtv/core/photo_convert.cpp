// photo_convert.cpp: the conversion of a photo item: loading by trim mode,
// level correction and sharpening, colour reduction by colour mode, the
// picture templates laid over the result, the colour-count re-dither, and
// the colour ladder that squeezes a written picture under a byte limit.
//
// Crops always lie inside the loaded picture: the box a picture is loaded
// into covers the target, and a picture that still comes out a pixel short
// is stretched to cover it before the crop.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "dimagefile.h"
#include "dimageop.h"
#include "image_file.h"
#include "photo_dialog_rules.h"
#include "photo_image.h"
#include "photo_item.h"
#include "vwmf.h"

namespace {

using DirectPtr = dImagePtr<dDirectImage>;
using PseudoPtr = dImagePtr<dPseudoImage>;

constexpr int kLadder[] = {128, 64, 32, 16, 8};

dDitherArg MakeDitherArg(const dColormap* map, int count, bool dither) {
  dDitherArg a;
  a.colormap = map;
  a.count = count;
  a.dither = dither ? 1 : 0;
  return a;
}

PseudoPtr Dither(const dDirectImage* image, const dColormap* map, int count, bool dither) {
  dDitherArg a = MakeDitherArg(map, count, dither);
  return PseudoPtr(dDitherImage(image, &a));
}

// Level correction (bit 0) and sharpening (bit 1) of the effect word; the
// image is replaced by each new result.
void PostProcessImage(DirectPtr& image, int effect) {
  if (image == nullptr) return;
  if (effect & EFFECT_AUTO_LEVEL) {
    dDirectImage* levelled = AutoLevelImage(image.get());
    if (levelled != nullptr && levelled != image.get()) image.reset(levelled);
  }
  if (effect & EFFECT_SHARPEN) {
    DirectPtr sharp(dPVSSharpenImage(image.get(), 1.0, 0.5, 0.0, 1.0));
    if (sharp != nullptr) image = std::move(sharp);
  }
}

// Black and white: error diffusion into the two-entry map, or the local
// contrast conversion with a plain threshold.
PseudoPtr BilevelPicture(const dDirectImage* image, bool dither, const dColormap& bw) {
  if (dither) return Dither(image, &bw, 2, true);
  DirectPtr bilevel(MakeBilevelImage(image));
  return PseudoPtr(dBilevelImage(bilevel != nullptr ? bilevel.get() : image, 128, nullptr, 0));
}

// The w x h region at (x, y) of image, moved inside it. A picture smaller
// than w x h is first stretched to cover it. Null on failure.
DirectPtr CropInside(DirectPtr image, int w, int h, int64_t x, int64_t y) {
  if (image == nullptr) return nullptr;
  if (image->width < w || image->height < h) {
    image.reset(
        dResizeImage(image.get(), std::max(image->width, w), std::max(image->height, h), dInterBilinear));
    if (image == nullptr) return nullptr;
  }
  x = std::clamp<int64_t>(x, 0, image->width - w);
  y = std::clamp<int64_t>(y, 0, image->height - h);
  DirectPtr crop(dCropImage(image.get(), int(x), int(y), w, h));
  if (crop != nullptr && (crop->width != w || crop->height != h)) return nullptr;
  return crop;
}

int BoxSide(double v) {
  if (!(v >= 1)) return 1;
  return v >= dMaxImageSide ? dMaxImageSide : int(v);
}

int BoxSide(int64_t v) { return int(std::clamp<int64_t>(v, 1, dMaxImageSide)); }

// Template overlay: R is the template in the photo's palette; wherever it is
// transparent it shows the photo's pixel (index and alpha), matched centred
// when the sizes differ.
void ShowPhotoThrough(dPseudoImage* r, const dPseudoImage* photo) {
  int ox = (r->width - photo->width) / 2;
  int oy = (r->height - photo->height) / 2;
  for (int y = 0; y < r->height; ++y) {
    int py = y - oy;
    if (py < 0 || py >= photo->height) continue;
    for (int x = 0; x < r->width; ++x) {
      int px = x - ox;
      if (px < 0 || px >= photo->width || r->alpha_at(x, y) != 0) continue;
      r->index_at(x, y) = photo->index_at(px, py);
      r->alpha_at(x, y) = photo->alpha_at(px, py);
    }
  }
}

// The template picture as a direct image the converted picture's size, or
// null when the template is skipped.
DirectPtr TemplateImage(const std::string& path, const dPseudoImage* converted) {
  bool gif = path.size() >= 3;
  if (gif) {
    std::string tail = path.substr(path.size() - 3);
    for (char& c : tail) c = char(c | 0x20);
    gif = tail == "gif";
  }
  if (gif) {
    dGifImageFile file;
    file.mode = 2;
    if (file.read(path.c_str()) <= 0) return nullptr;
    dImageInfo info;
    if (file.get_imageinfo(info) != 0 || !info.gif.transparent_flag) return nullptr;
    if (file.image == nullptr || file.image->color_class() == 1) return nullptr;
    DirectPtr t(dPromoteImage(file.image));
    if (t == nullptr) return nullptr;
    if (t->width != converted->width || t->height != converted->height)
      t.reset(dResizeImage(t.get(), converted->width, converted->height, dInterBilinear));
    return t;
  }
  vWmf wmf;
  if (!wmf.read_file(path)) return nullptr;
  vWmfSize size{converted->width, converted->height};
  return DirectPtr(wmf.create_image(&size));
}

}  // namespace

dPseudoImage* ReduceForColorMode(const dDirectImage* image, const CConvertSettings& s, bool dither) {
  switch (s.color_mode) {
    case COLOR_MODE_BILEVEL:
      return BilevelPicture(image, dither, s.map_bw).release();
    case COLOR_MODE_GREY4:
      return Dither(image, &s.map_grey4, 4, dither).release();
    case COLOR_MODE_GREY16:
      return Dither(image, &s.map_grey16, 16, dither).release();
    case COLOR_MODE_332:
      return Dither(image, &s.map332, 256, dither).release();
    default:
      return Dither(image, nullptr, 256, dither).release();
  }
}

void CPhotoItem::PostProcess() { PostProcessImage(working_, current_effect_); }

DirectPtr CPhotoItem::LoadWorking(int w, int h, int effect, TrimRange* range) {
  if (w <= 0 || h <= 0) return nullptr;
  auto load = [&](int bw, int bh) {
    return DirectPtr(
        LoadImageFitted(path_, bw, bh, Fit::always, rotation, host_.progress, &LoadMetafileImage));
  };
  int64_t sw = source_width_, sh = source_height_;
  if (rotation == 1 || rotation == 3) std::swap(sw, sh);
  if (sw <= 0 || sh <= 0) {
    sw = 96;
    sh = 72;
  }

  DirectPtr image;
  switch (trim_mode) {
    case TRIM_COVER: {
      // Cover the target: scale by the larger of w / sw and h / sh.
      int64_t bw, bh;
      if (sh * w > h * sw) {
        bw = w;
        bh = sh * w / sw;
      } else {
        bh = h;
        bw = sw * h / sh;
      }
      DirectPtr loaded = load(BoxSide(bw), BoxSide(bh));
      if (loaded == nullptr) return nullptr;
      int64_t x = (int64_t(loaded->width) - w) / 2, y = (int64_t(loaded->height) - h) / 2;
      image = CropInside(std::move(loaded), w, h, x, y);
      if (image != nullptr) PostProcessImage(image, effect);
      break;
    }
    case TRIM_STRETCH: {
      DirectPtr loaded = load(w, h);
      if (loaded == nullptr) return nullptr;
      image.reset(dResizeImage(loaded.get(), w, h, dInterBilinear));
      if (image != nullptr) PostProcessImage(image, effect);
      break;
    }
    case TRIM_RANGE: {
      TrimRange& r = *range;
      if (!qtv::TrimRangeKept(r, sw, sh, w, h)) {
        r.left = 0;
        r.top = 0;
        if (sw * h > w * sh) {
          r.right = (double(sh) * w) / (double(sw) * h);
          r.bottom = 1;
        } else {
          r.right = 1;
          r.bottom = (double(sw) * h) / (double(w) * double(sh));
        }
        r.source_width = int32_t(sw);
        r.source_height = int32_t(sh);
        r.aspect = double(h) / double(w);
      }
      int bw = BoxSide(w / std::fabs(r.right - r.left));
      int bh = BoxSide(h / std::fabs(r.bottom - r.top));
      DirectPtr loaded = load(bw, bh);
      if (loaded == nullptr) return nullptr;
      int64_t x = int64_t(loaded->width * r.left), y = int64_t(loaded->height * r.top);
      image = CropInside(std::move(loaded), w, h, x, y);
      if (image != nullptr) PostProcessImage(image, effect);
      break;
    }
    default: {  // TRIM_WHOLE
      DirectPtr loaded = load(w, h);
      if (loaded == nullptr) return nullptr;
      PostProcessImage(loaded, effect);
      image.reset(dCreateColor1Image(w, h, ARGB{255, 255, 255, 255}));
      if (image != nullptr && dCopyImage(image.get(), (w - loaded->width) / 2, (h - loaded->height) / 2,
                                         loaded.get(), 0, 0, loaded->width, loaded->height, 255) != 0)
        image.reset();
      break;
    }
  }
  return image;
}

PseudoPtr CPhotoItem::ReduceForMode(dDirectImage* image, int effect, bool with_progress) {
  ProgressReporter* progress = with_progress ? host_.progress : nullptr;
  dMonitorArg arg;
  if (progress != nullptr) {
    progress->begin_read(path_);
    arg = progress->monitor_arg();
    image->set_monitor_arg(&arg);
  }
  PseudoPtr result(ReduceForColorMode(image, *settings_, (effect & EFFECT_DITHER) != 0));
  if (progress != nullptr) {
    progress->read_done();
    image->set_monitor_arg(nullptr);
  }
  return result;
}

void CPhotoItem::OverlayTemplate(const std::string& path, PseudoPtr& converted, int effect) {
  if (converted == nullptr || settings_ == nullptr) return;
  DirectPtr t = TemplateImage(path, converted.get());
  if (t == nullptr) return;
  PseudoPtr r;
  if (settings_->color_mode == COLOR_MODE_ADAPTIVE) {
    DirectPtr p(dPromoteImage(converted.get()));
    if (p != nullptr &&
        dJCompositeImage(p.get(), p.get(), 0, 0, p->width, p->height, t.get(), nullptr, 0, 0, 255, 1, 2) == 0)
      r = Dither(p.get(), nullptr, 256, (effect & EFFECT_DITHER) != 0);
  } else {
    const dColormap& map = converted->colormap();
    r = Dither(t.get(), &map, map.count(), true);
    if (r != nullptr) ShowPhotoThrough(r.get(), converted.get());
  }
  if (r != nullptr) converted = std::move(r);
}

void CPhotoItem::OverlayGifTemplate(const std::string& path) {
  OverlayTemplate(path, converted_, current_effect_);
}

void CPhotoItem::OverlayMetafileTemplate(const std::string& path) {
  OverlayTemplate(path, converted_, current_effect_);
}

bool CPhotoItem::ConvertImages(int w, int h, int count_index, TrimRange* range, Images& im) {
  if (settings_ == nullptr) return false;
  if (im.working == nullptr) {
    int mode = std::clamp(settings_->color_mode, 0, kColorModeCount - 1);
    im.effect = effects[mode];
    im.working = LoadWorking(w, h, im.effect, range);
    if (im.working == nullptr) return false;
    im.loaded = true;
  }
  im.converted = ReduceForMode(im.working.get(), im.effect, !im.loaded);
  if (im.converted == nullptr) return true;

  for (const std::string& t : templates_) OverlayTemplate(t, im.converted, im.effect);

  int mode = settings_->color_mode;
  if ((mode == COLOR_MODE_332 || mode == COLOR_MODE_ADAPTIVE) && count_index > 0 && count_index <= 7) {
    const dColormap* map = count_index == 6   ? &settings_->map_grey4
                           : count_index == 7 ? &settings_->map_bw
                                              : nullptr;
    DirectPtr p(dPromoteImage(im.converted.get()));
    PseudoPtr fewer = p != nullptr ? Dither(p.get(), map, 256 >> count_index, false) : nullptr;
    if (fewer != nullptr) im.converted = std::move(fewer);
  }
  return true;
}

bool CPhotoItem::Convert(int width, int height) {
  Images im;
  im.working = std::move(working_);
  im.effect = current_effect_;
  bool ok = ConvertImages(width, height, color_count_index, &trim, im);
  working_ = std::move(im.working);
  current_effect_ = im.effect;
  converted_ = std::move(im.converted);
  return ok;
}

int CPhotoItem::ReduceToLimit(const std::string& path, int limit, const dPseudoImage* converted, int effect,
                              std::string& bytes) {
  DirectPtr p(dPromoteImage(converted));
  if (p == nullptr) return -1;
  int last = -1;
  std::string candidate;
  for (int count : kLadder) {
    PseudoPtr fewer = Dither(p.get(), nullptr, count, false);
    if (fewer == nullptr) continue;
    int size = Encode(path, fewer.get(), candidate);
    if (size < 0) continue;
    last = size;
    bytes.swap(candidate);
    ladder_count_ = count;
    if (size <= limit) return last;
  }
  // Still too large: black and white from the converted picture, so the
  // templates stay.
  PseudoPtr bw = BilevelPicture(p.get(), (effect & EFFECT_DITHER) != 0, settings_->map_bw);
  p.reset();
  if (bw == nullptr) return last;
  int size = Encode(path, bw.get(), candidate);
  if (size < 0) return -1;
  bytes.swap(candidate);
  ladder_count_ = 2;
  return size;
}
