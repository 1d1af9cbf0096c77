// photo_previews.cpp: the dialogs' pictures (photo_previews.h).
#include "photo_previews.h"

#include <fcntl.h>
#include <climits>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base_file.h"
#include "dimagefile.h"
#include "dimageop.h"
#include "image_file.h"
#include "photo_dialog_rules.h"
#include "photo_image.h"
#include "vwmf.h"

namespace qtv {

namespace {

// All four channels are 255, so the background is opaque white whatever the channel order.
const ARGB kWhite{255, 255, 255, 255};

// Fit::always enlarges small photos to the box too; no progress is reported.
DirectPtr Load(const std::string& path, int w, int h, int rotation) {
  return DirectPtr(LoadImageFitted(path, w, h, Fit::always, rotation, nullptr, &LoadMetafileImage));
}

PseudoPtr DitherTo(const dDirectImage* image, const dColormap* map, int count, bool dither) {
  dDitherArg a;
  a.colormap = map;
  a.count = count;
  a.dither = dither ? 1 : 0;
  return PseudoPtr(dDitherImage(image, &a));
}

// The picture centred on an opaque white w x h one, unless it has that size.
DirectPtr CentreOnWhite(DirectPtr p, int w, int h) {
  // When the picture has to be centred, the original is dropped. If the white box cannot be made,
  // null is returned. A 96 x 72 picture in a 96 x 96 box lands at offset (0, 12).
  if (!p || (p->width == w && p->height == h)) return p;
  DirectPtr box(dCreateColor1Image(w, h, kWhite));
  if (!box) return nullptr;
  dCopyImage(box.get(), (w - p->width) / 2, (h - p->height) / 2, p.get(), 0, 0, p->width, p->height, 255);
  return box;
}

// Grey unless the colour mode keeps colours; the colour picture stays when
// the grey one cannot be made.
void Prepare(DirectPtr& p, int color_mode) {
  if (!p || color_mode == COLOR_MODE_332 || color_mode == COLOR_MODE_ADAPTIVE) return;
  DirectPtr grey(dPVSMonochromeImage(p.get()));
  if (grey) p = std::move(grey);
}

// The w x h region at (x, y) of p on a white w x h picture.
DirectPtr Region(const dDirectImage& p, int w, int h, int x, int y) {
  DirectPtr out(dCreateColor1Image(w, h, kWhite));
  if (!out) return nullptr;
  dCopyImage(out.get(), 0, 0, &p, x, y, w, h, 255);
  return out;
}

// The negated comparison also sends NaN below 1. An infinite side, from dividing by a zero-width
// range, is clamped to dMaxImageSide.
int LoadSide(double v) {
  if (!(v >= 1)) return 1;
  return v >= dMaxImageSide ? dMaxImageSide : int(v);
}

}  // namespace

// ---- colour page ----------------------------------------------------------------

bool LoadPreviewSource(const std::string& path, int tw, int th, int rotation, PreviewSource& out) {
  // The output is cleared first, so every false return leaves it empty.
  out = PreviewSource{};
  int w, h;
  PreviewBox(tw, th, &w, &h);
  DirectPtr S = Load(path, w, h, rotation);
  if (!S) return false;
  // AutoLevelImage may hand back its input. In that case L becomes a copy, so S and L each own a
  // separate picture.
  dDirectImage* levelled = AutoLevelImage(S.get());
  DirectPtr L(levelled == S.get() ? dCreateDirectImage(S.get()) : levelled);
  if (!L) return false;
  // Centring comes after levelling, so the white margins play no part in the level correction.
  S = CentreOnWhite(std::move(S), w, h);
  L = CentreOnWhite(std::move(L), w, h);
  if (!S || !L) return false;
  DirectPtr G(dPVSMonochromeImage(S.get()));
  DirectPtr GL(dPVSMonochromeImage(L.get()));
  if (!G || !GL) return false;
  out.S = std::move(S);
  out.L = std::move(L);
  out.G = std::move(G);
  out.GL = std::move(GL);
  return true;
}

OptionPreviews RenderOptionPreviews(const PreviewSource& src, const CConvertSettings& s, int mode) {
  OptionPreviews o;
  if (!src.S) return o;
  const bool colour = mode == COLOR_MODE_332 || mode == COLOR_MODE_ADAPTIVE;
  const dDirectImage* plain = colour ? src.S.get() : src.G.get();
  // Each preview is a separate copy, so the caller owns each one on its own.
  o.level_off.reset(dCreateDirectImage(plain));
  o.level_on.reset(dCreateDirectImage(colour ? src.L.get() : src.GL.get()));
  o.sharpen_off.reset(dCreateDirectImage(plain));
  o.sharpen_on.reset(dPVSSharpenImage(plain, 1.0, 0.5, 0.0, 1.0));

  // The adaptive mode falls to the default case: a null map with 256 colours.
  const dColormap* map = nullptr;
  int count = 256;
  switch (mode) {
    case COLOR_MODE_BILEVEL:
      map = &s.map_bw;
      count = 2;
      break;
    case COLOR_MODE_GREY4:
      map = &s.map_grey4;
      count = 4;
      break;
    case COLOR_MODE_GREY16:
      map = &s.map_grey16;
      count = 16;
      break;
    case COLOR_MODE_332:
      map = &s.map332;
      count = 256;
      break;
    default:
      break;
  }
  if (mode == COLOR_MODE_BILEVEL) {
    // The no-dither bilevel preview is thresholded at 128 from MakeBilevelImage's result, or from
    // S when that fails.
    DirectPtr bilevel(MakeBilevelImage(src.S.get()));
    o.no_dither.reset(dBilevelImage(bilevel ? bilevel.get() : src.S.get(), 128, nullptr, 0));
  } else {
    o.no_dither = DitherTo(src.S.get(), map, count, false);
  }
  // Both dither previews start from the colour S, even in the grey modes.
  o.dither = DitherTo(src.S.get(), map, count, true);
  return o;
}

PseudoPtr RenderResult(const PreviewSource& src, const CConvertSettings& s, int word) {
  if (!src.S) return nullptr;
  DirectPtr p(dCreateDirectImage((word & EFFECT_AUTO_LEVEL) ? src.L.get() : src.S.get()));
  if (!p) return nullptr;
  if (word & EFFECT_SHARPEN) {
    DirectPtr sharp(dPVSSharpenImage(p.get(), 1.0, 0.5, 0.0, 1.0));
    // If sharpening fails, the unsharpened picture is kept rather than giving up.
    if (sharp) p = std::move(sharp);
  }
  return PseudoPtr(ReduceForColorMode(p.get(), s, (word & EFFECT_DITHER) != 0));
}

// ---- size page --------------------------------------------------------------------

bool BuildRotatePreviews(const std::string& path, int tw, int th, int color_mode, RotatePreviews& out) {
  out = RotatePreviews{};
  int W, H;
  PreviewBox(tw, th, &W, &H);
  // Only zero and one quarter turns are loaded. Indices 2 and 3 are made by calling dRotate90Image
  // with 2 on those.
  for (int turn = 0; turn < 2; ++turn) {
    DirectPtr p = Load(path, W, H, turn);
    if (!p) return false;
    Prepare(p, color_mode);
    p = CentreOnWhite(std::move(p), W, H);
    if (!p) return false;
    // The rotated copy is taken before the move on the next line, because the move empties p.
    out.turned[turn + 2].reset(dRotate90Image(p.get(), 2));
    out.turned[turn] = std::move(p);
  }
  return true;
}

TrimRange ConversionDefaultRange(int64_t sw, int64_t sh, int w, int h) {
  TrimRange r;
  // Cross-multiplying compares aspects without division. For a 400 x 300 source and a 96 x 96
  // target, 38400 > 28800, so right = 0.75 and bottom = 1: a 300 x 300 square at the top left.
  if (sw * h > w * sh) {
    r.right = (double(sh) * w) / (double(sw) * h);
    r.bottom = 1;
  } else {
    r.right = 1;
    r.bottom = (double(sw) * h) / (double(w) * double(sh));
  }
  r.source_width = int32_t(sw);
  r.source_height = int32_t(sh);
  // The aspect is the target's height over its width.
  r.aspect = double(h) / double(w);
  return r;
}

bool BuildTrimPreviews(const std::string& path, int rotation, int rw, int rh, int tw, int th, int color_mode,
                       TrimRange& range, TrimPreviews& out) {
  out = TrimPreviews{};
  // An unknown rotated size falls back to 96 x 72, the same fallback that ReadImageFileInfo uses.
  if (rw <= 0 || rh <= 0) {
    rw = 96;
    rh = 72;
  }
  if (tw <= 0 || th <= 0) return false;
  // This writes into the caller's range when the stored one no longer fits.
  if (!TrimRangeKept(range, rw, rh, tw, th)) range = ConversionDefaultRange(rw, rh, tw, th);
  int W, H;
  PreviewBox(tw, th, &W, &H);

  // The photo is loaded large enough for the range to span the box. With W = 96 and a range width
  // of 0.75, the width becomes 128.
  DirectPtr big = Load(path, LoadSide(W / std::fabs(range.right - range.left)),
                       LoadSide(H / std::fabs(range.bottom - range.top)), rotation);
  if (!big) return false;
  Prepare(big, color_mode);
  out.mode[TRIM_RANGE] = Region(*big, W, H, int(big->width * range.left), int(big->height * range.top));
  // The large picture is freed before the next two loads.
  big.reset();

  DirectPtr p = Load(path, W, H, rotation);
  if (!p) return false;
  Prepare(p, color_mode);
  // On an exact fit the cover, stretch and whole previews are the same picture, so the first two
  // are copies.
  if (p->width == W && p->height == H) {
    out.mode[TRIM_COVER].reset(dCreateDirectImage(p.get()));
    out.mode[TRIM_STRETCH].reset(dCreateDirectImage(p.get()));
    out.mode[TRIM_WHOLE] = std::move(p);
    return true;
  }
  // The stretch preview ignores the aspect ratio.
  out.mode[TRIM_STRETCH].reset(dResizeImage(p.get(), W, H, dInterBilinear));
  // No margin: the box that covers W x H, its centre.
  int64_t bw, bh;
  // This builds the smallest box with the photo's aspect that covers W x H. A 400 x 300 photo and
  // a 96 x 96 box give 128 x 96, which is cropped at offset (16, 0).
  if (int64_t(rh) * W > int64_t(H) * rw) {
    bw = W;
    bh = int64_t(rh) * W / rw;
  } else {
    bh = H;
    bw = int64_t(rw) * H / rh;
  }
  DirectPtr cover = Load(path, LoadSide(double(bw)), LoadSide(double(bh)), rotation);
  // If the cover load fails, that preview stays empty and the function still returns true.
  if (cover) {
    Prepare(cover, color_mode);
    out.mode[TRIM_COVER] = Region(*cover, W, H, (cover->width - W) / 2, (cover->height - H) / 2);
  }
  out.mode[TRIM_WHOLE] = CentreOnWhite(std::move(p), W, H);
  return true;
}

// ---- palette page -------------------------------------------------------------------

PictureWriter PagePictureWriter(int device) {
  if (device == DEVICE_JSKY) return SavePngImage;
  if (device >= DEVICE_IMODE && device < DEVICE_JSKY) return SaveGifImage;
  return nullptr;
}

long long MeasureFileSize(const dPseudoImage* picture, const PictureWriter& writer,
                          const std::string& temp_folder) {
  if (picture == nullptr || !writer || temp_folder.empty()) return 0;
  char buffer[PATH_MAX];
  // The scratch file only reserves a name. The writer reopens it by path, and it is unlinked
  // whatever the write returned.
  const int fd = base_make_scratch_file(temp_folder.c_str(), "qtv", buffer, sizeof buffer);
  if (fd < 0) return 0;
  ::close(fd);
  const std::string path(buffer);
  const int size = writer(path, picture);
  ::unlink(path.c_str());
  return size > 0 ? size : 0;
}

PalettePreview BuildPalettePreview(const dPseudoImage* F, const dPseudoImage* P, int count,
                                   const CConvertSettings& s, const SizeMeasure& measure) {
  PalettePreview out;
  if (F == nullptr || P == nullptr) return out;
  // At 256 or more colours, F is measured as it is and P is shown as a copy.
  if (count >= 256) {
    out.size = measure ? measure(F) : 0;
    out.shown.reset(dCreatePseudoImage(P));
    out.has_size = true;
    return out;
  }
  DirectPtr f(dPromoteImage(F)), p(dPromoteImage(P));
  if (!f || !p) return out;
  // Counts other than 2 and 4 reduce with a null map.
  const dColormap* map = count == 4 ? &s.map_grey4 : count == 2 ? &s.map_bw : nullptr;
  PseudoPtr df = DitherTo(f.get(), map, count, false);
  PseudoPtr dp = DitherTo(p.get(), map, count, false);
  out.has_size = true;
  if (df && dp) out.size = measure ? measure(df.get()) : 0;
  // A failed reduction, a missing measurer or a zero size shows a copy of P with size 0, while
  // has_size stays true.
  if (df && dp && out.size > 0)
    out.shown = std::move(dp);
  else {
    out.size = 0;
    out.shown.reset(dCreatePseudoImage(P));
  }
  return out;
}

// ---- templates -----------------------------------------------------------------------

bool IsGifTemplatePath(const std::string& path) {
  if (path.size() < 3) return false;
  std::string tail = path.substr(path.size() - 3);
  // OR-ing with 0x20 turns ASCII capitals into lowercase, so "GIF" and "Gif" also match.
  for (char& c : tail) c = char(c | 0x20);
  return tail == "gif";
}

namespace {

DirectPtr TemplatePicture(const std::string& path, int tw, int th) {
  if (IsGifTemplatePath(path)) {
    dGifImageFile file;
    file.mode = 2;
    if (file.read(path.c_str()) < 1) return nullptr;
    dImageInfo info;
    // A GIF without a transparent colour is refused.
    if (file.get_imageinfo(info) != 0 || !info.gif.transparent_flag) return nullptr;
    if (file.image == nullptr || file.image->color_class() == 1) return nullptr;
    DirectPtr t(dPromoteImage(file.image));
    // A GIF that differs from the thumbnail size is resized bilinearly.
    if (t && (t->width != tw || t->height != th)) t.reset(dResizeImage(t.get(), tw, th, dInterBilinear));
    return t;
  }
  vWmf wmf;
  if (!wmf.read_file(path)) return nullptr;
  vWmfSize size{tw, th};
  return DirectPtr(wmf.create_image(&size));
}

// Where the template is transparent it shows the base picture, centred.
void ShowBaseThrough(dPseudoImage& r, const dPseudoImage& base) {
  // These offsets centre the base. They are negative when the base is larger, and the bounds
  // checks then skip base pixels that fall outside.
  const int ox = (r.width - base.width) / 2, oy = (r.height - base.height) / 2;
  for (int y = 0; y < r.height; ++y) {
    const int by = y - oy;
    if (by < 0 || by >= base.height) continue;
    for (int x = 0; x < r.width; ++x) {
      const int bx = x - ox;
      // Only pixels that are fully transparent in the result take the base's index and alpha.
      if (bx < 0 || bx >= base.width || r.alpha_at(x, y) != 0) continue;
      r.index_at(x, y) = base.index_at(bx, by);
      r.alpha_at(x, y) = base.alpha_at(bx, by);
    }
  }
}

}  // namespace

PseudoPtr ComposeTemplate(const std::string& path, const dPseudoImage& base, int mode, int tw, int th) {
  if (mode < COLOR_MODE_BILEVEL || mode > COLOR_MODE_ADAPTIVE || tw <= 0 || th <= 0) return nullptr;
  DirectPtr t = TemplatePicture(path, tw, th);
  if (!t) return nullptr;
  // Dithering into the base's own map is what makes the indices copied by ShowBaseThrough show the
  // base's colours.
  const dColormap& map = base.colormap();
  PseudoPtr r;
  switch (mode) {
    case COLOR_MODE_BILEVEL:
    case COLOR_MODE_GREY4: {
      DirectPtr sharp(dPVSSharpenImage(t.get(), 1.0, 0.5, 0.0, 1.0));
      r = DitherTo(sharp ? sharp.get() : t.get(), &map, map.count(), true);
      break;
    }
    case COLOR_MODE_GREY16:
    case COLOR_MODE_332:
      r = DitherTo(t.get(), &map, map.count(), true);
      break;
    default: {
      DirectPtr p(dPromoteImage(&base));
      if (!p) return nullptr;
      // A nonzero return from the composite refuses the template.
      if (dJCompositeImage(p.get(), p.get(), 0, 0, p->width, p->height, t.get(), nullptr, 0, 0, 255, 1, 2) !=
          0)
        return nullptr;
      // The adaptive result has its own 256-colour map, so there is no show-through step.
      return DitherTo(p.get(), nullptr, 256, true);
    }
  }
  if (r) ShowBaseThrough(*r, base);
  return r;
}

}  // namespace qtv
