// skin_bitmap.cpp - the skin stretching rule, the skin a button state takes,
// the skin bitmap built once per size, and the skinned button's border.
#include "skin_bitmap.h"

#include "color_scheme.h"
#include "crvguide_pictures.h"

namespace crvguide {

namespace {

// Corner pixels are compared with this after their alpha is forced to opaque, so source alpha
// never stops a match.
constexpr QRgb kMagenta = 0xFFFF00FFu;

}  // namespace

// Source 9x9 with margins 3 at width 20, height 10: Sr = Sb = 6, E = 17, D = 7. Rows 0-2 at x
// 3..16 repeat source column 3; rows 7-9 take source rows 6-8; columns 0-2 at y 3..6 take source
// row 3; the 3x3 corners are copied; x 3..16, y 3..6 keep the fill.
QImage BuildSkin(const QImage& source, int W, int H, const SkinMargins& m, QRgb fill, QRgb base) {
  if (W < 1 || H < 1 || source.isNull()) return QImage();
  const int l = m.left, t = m.top, r = m.right, b = m.bottom;
  if (l < 0 || t < 0 || r < 0 || b < 0) return QImage();
  const QImage src = source.convertToFormat(QImage::Format_RGB32);
  const int Sw = src.width(), Sh = src.height();
  // Every edge line reads one pixel past the corners: the source must be
  // larger than its margins.
  if (Sw < l + r + 1 || Sh < t + b + 1) return QImage();
  const int Sr = Sw - r, Sb = Sh - b;
  // When W < l + r, E falls below l: the top and bottom edge loops run zero times and the corners
  // overlap. With W 4 and l = r = 3, E is 1, so the right corners cover x 1..3 and, being drawn
  // later, overwrite the left ones.
  const int E = W - r, D = H - b;

  QImage out(W, H, QImage::Format_RGB32);
  out.fill(fill | 0xFF000000u);
  auto put = [&](int x, int y, QRgb c) {
    // Corner pixels beyond the image are dropped here.
    if (x >= 0 && y >= 0 && x < W && y < H) out.setPixel(x, y, c | 0xFF000000u);
  };
  auto src_at = [&](int x, int y) { return src.pixel(x, y); };
  // Edges: lines from the start point up to, not including, the end point;
  // a line whose end lies before its start is covered by the corners.
  for (int y = 0; y < t; ++y)
    for (int x = l; x < E; ++x) put(x, y, src_at(l, y));
  for (int y = D; y < H; ++y)
    for (int x = l; x < E; ++x) put(x, y, src_at(l, Sb + y - D));
  for (int x = 0; x < l; ++x)
    for (int y = t; y < D; ++y) put(x, y, src_at(x, t));
  for (int x = E; x < W; ++x)
    for (int y = t; y < D; ++y) put(x, y, src_at(Sr + x - E, t));
  // Corners.
  auto corner = [&](int dx, int dy, int w, int h, int sx, int sy) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const QRgb c = src_at(sx + x, sy + y) | 0xFF000000u;
        put(dx + x, dy + y, c == kMagenta ? base : c);
      }
  };
  corner(0, 0, l, t, 0, 0);
  corner(E, 0, r, t, Sr, 0);
  corner(E, D, r, b, Sr, Sb);
  corner(0, D, l, b, 0, Sb);
  return out;
}

SkinState ChooseSkin(bool latched, bool pressed, bool hot) {
  // Latched wins over pressed, and pressed wins over hot.
  if (latched) return SkinState::latched;
  if (pressed) return SkinState::pressed;
  if (hot) return SkinState::hot;
  return SkinState::normal;
}

CSkinBitmap::CSkinBitmap() : base_(GetSchemeColor(kSchemeSkinBase)) {}
CSkinBitmap::~CSkinBitmap() = default;

bool CSkinBitmap::Load(int id, QRgb fill, int left, int top, int right, int bottom) {
  return Load(LoadPicture(id), id, fill, left, top, right, bottom);
}

// The built image is cleared, so the next BuildStretched rebuilds even at the same size. Load(id,
// fill, 2, 4) gives margins 2, 4, 2, 4. When the check fails, source_ stays null and no skin is
// ever built.
bool CSkinBitmap::Load(const QImage& source, int id, QRgb fill, int left, int top, int right, int bottom) {
  fill_ = fill;
  id_ = id;
  if (top < 0) top = left;
  if (right < 0) right = left;
  if (bottom < 0) bottom = top;
  margins_ = SkinMargins{left, top, right, bottom};
  source_ = QImage();
  built_ = QImage();
  builtWidth_ = builtHeight_ = 0;
  if (source.isNull() || left < 0 || source.width() < left + right + 1 || source.height() < top + bottom + 1)
    return false;
  source_ = source;
  return true;
}

void CSkinBitmap::BuildStretched(int width, int height, bool force) {
  // Built at 40x20, BuildStretched(0, 30, true) builds 40x30.
  if (force) {
    if (width == 0) width = builtWidth_;
    if (height == 0) height = builtHeight_;
  } else if (!built_.isNull() && width == builtWidth_ && height == builtHeight_) {
    return;
  }
  // Either side below 1 builds nothing (an empty bitmap is no skin).
  if (width < 1 || height < 1 || id_ == 0 || source_.isNull()) return;
  built_ = BuildSkin(source_, width, height, margins_, fill_, base_);
  builtWidth_ = width;
  builtHeight_ = height;
  ++builds_;
}

void CSkinBitmap::Draw(QPainter& painter, int x, int y) const {
  if (!built_.isNull()) painter.drawImage(QPoint(x, y), built_);
}

void CSkinBitmap::Fill(QPainter& painter) const {
  // Before any build the rectangle is 0x0, so nothing is filled.
  painter.fillRect(QRect(0, 0, builtWidth_, builtHeight_), QColor(fill_));
}

CSkinButton::CSkinButton(QWidget* parent) : CHoverButton(parent) {}

CSkinBitmap& CSkinButton::skin(SkinState state) {
  switch (state) {
    case SkinState::hot:
      return hot_;
    case SkinState::pressed:
      return pressed_;
    case SkinState::latched:
      return latched_;
    case SkinState::normal:
      break;
  }
  return normal_;
}

void CSkinButton::LoadSkins(bool large) {
  // Magenta corner pixels take the frame fill, so the rounded corners blend into the frame behind
  // the button.
  const QRgb base = GetSchemeColor(kSchemeFrameFill);
  struct Row {
    CSkinBitmap* skin;
    int id;
    int key;
  };
  const Row rows[] = {
      {&normal_, IDB_SKIN_NORMAL, kSchemeSkinNormal},
      {&latched_, IDB_SKIN_LATCHED, kSchemeSkinLatched},
      {&pressed_, IDB_SKIN_PRESSED, kSchemeSkinPressed},
      {&hot_, large ? IDB_SKIN_HOT : IDB_SKIN_NORMAL, large ? kSchemeSkinHot : kSchemeSkinNormal},
  };
  for (const Row& r : rows) {
    r.skin->Load(r.id, GetSchemeColor(r.key), 3, 3, 3, 3);
    r.skin->SetBaseColor(base);
  }
}

void CSkinButton::DrawBorder(QPainter& painter, const QRect& item) {
  CSkinBitmap& s = skin(ChooseSkin(IsLatched(), isDown(), IsHover()));
  // The skin is rebuilt only when the item size changes; it is always drawn at (0, 0), whatever
  // the item's origin.
  s.BuildStretched(item.width(), item.height());
  s.Draw(painter, 0, 0);
}

}  // namespace crvguide
