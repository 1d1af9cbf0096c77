// skin_bitmap.h - button skins: a small picture stretched to any size
// while its borders keep their pixels, and the skinned hover button.
//
// BuildSkin is the stretching rule over QImage: the centre takes the fill
// colour, the edges are one-pixel lines in the colour of one source pixel
// each, the corners are copied with magenta (RGB 255, 0, 255) turned into
// the base colour. CSkinBitmap builds once per size and then only copies.
#pragma once

#include <QImage>
#include <QPainter>

#include "hover_button.h"

namespace crvguide {

struct SkinMargins {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The skin of `source` at width x height; a null image when either side is
// below 1 or the source is smaller than its margins plus one pixel each
// way. Parts of the corners that fall outside the skin are dropped.
QImage BuildSkin(const QImage& source, int width, int height, const SkinMargins& m, QRgb fill, QRgb base);

// Which skin a skinned button shows.
enum class SkinState { normal, hot, pressed, latched };
SkinState ChooseSkin(bool latched, bool pressed, bool hot);

class CSkinBitmap {
 public:
  CSkinBitmap();
  virtual ~CSkinBitmap();

  // Takes picture `id` of the program's pictures (or the given source);
  // a negative top takes the left margin, a negative right the left
  // margin, a negative bottom the top margin. False when there is no such
  // picture or it is smaller than its margins plus one pixel each way.
  bool Load(int id, QRgb fill, int left, int top = -1, int right = -1, int bottom = -1);
  bool Load(const QImage& source, int id, QRgb fill, int left, int top = -1, int right = -1, int bottom = -1);
  void SetBaseColor(QRgb base) { base_ = base; }

  // Builds the skin at width x height: with force a side of 0 keeps the
  // current one; without force nothing happens when one of exactly this
  // size is built.
  void BuildStretched(int width, int height, bool force = false);
  // Copies the built skin to (x, y); nothing when none is built.
  virtual void Draw(QPainter& painter, int x, int y) const;
  // Fills the fill rectangle with the fill colour.
  virtual void Fill(QPainter& painter) const;

  const QImage& built() const { return built_; }
  int id() const { return id_; }
  const SkinMargins& margins() const { return margins_; }
  QRgb fillColor() const { return fill_; }
  QRgb baseColor() const { return base_; }
  int buildCount() const { return builds_; }

 private:
  QImage built_;
  QImage source_;
  int id_ = 0;
  SkinMargins margins_;
  QRgb fill_ = 0;
  QRgb base_;
  int builtWidth_ = 0, builtHeight_ = 0;
  int builds_ = 0;
};

// A hover button painted with one of four skins.
class CSkinButton : public CHoverButton {
 public:
  explicit CSkinButton(QWidget* parent = nullptr);

  CSkinBitmap& skin(SkinState state);
  // The skins of a large or small button (margins 3, base colour key 15):
  // normal 28497 / key 7, latched 28498 / key 10, pressed 28500 / key 8,
  // hot 28499 / key 9 for a large button, else as normal.
  void LoadSkins(bool large);

 protected:
  void DrawBorder(QPainter& painter, const QRect& item) override;

 private:
  CSkinBitmap normal_, hot_, pressed_, latched_;
};

}  // namespace crvguide
