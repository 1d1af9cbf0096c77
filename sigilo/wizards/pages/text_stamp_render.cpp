// text_stamp_render.cpp - the text stamp drawn with a font: the Japanese sans
// face, the usable faces, the stamp's font and its rendering.
#include "text_stamp_render.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <fontconfig/fontconfig.h>

namespace sigilo {

// Asks fontconfig for the family it would choose for a Japanese sans-serif request. The pattern is
// run through the config and default substitutions first, as FcFontMatch expects, and the family
// is taken from the first FC_FAMILY value of the match.
QString JapaneseSansFamily() {
  QString family;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja"));
  // A pattern that fails to parse gives an empty family.
  if (!pattern) return family;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* name = nullptr;
  // Only a matched pattern with a family string fills the result; any other outcome leaves it
  // empty.
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
    family = QString::fromUtf8(reinterpret_cast<const char*>(name));
  // Both patterns are destroyed here on every path, so nothing returned refers to fontconfig
  // memory.
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return family;
}

QStringList UsableFontFamilies() {
  QStringList out;
  for (const QString& f : QFontDatabase::families()) {
    // Bitmap faces and private families are dropped, since the stamp is drawn at a pixel size
    // worked out from points and DPI.
    if (!QFontDatabase::isScalable(f) || QFontDatabase::isPrivateFamily(f)) continue;
    const QList<QFontDatabase::WritingSystem> ws = QFontDatabase::writingSystems(f);
    // Only a face whose sole writing system is Symbol is skipped; a face that lists Symbol
    // together with other systems stays.
    if (ws.size() == 1 && ws.front() == QFontDatabase::Symbol) continue;
    out << f;
  }
  const QString jp = JapaneseSansFamily();
  // The first case-insensitive match moves to index 0 and the rest keep the database's order. When
  // fontconfig's face is not in the list, the list stays as built.
  for (qsizetype i = 0; i < out.size(); ++i)
    if (out[i].compare(jp, Qt::CaseInsensitive) == 0) {
      out.move(i, 0);
      break;
    }
  return out;
}

QFont TextStampFont(const TextStampStyle& style) {
  QFont font(style.family);
  // The size is clamped to at least one pixel, so a style whose points give 0 still yields a valid
  // font.
  font.setPixelSize(std::max(FontPixelSize(style.points, style.dpi_y), 1));
  font.setWeight(style.bold ? QFont::Bold : QFont::Normal);
  font.setItalic(style.italic);
  font.setUnderline(style.underline);
  font.setStrikeOut(style.strike_out);
  font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
  // Kerning is off, so each line's width is the plain sum of its glyph advances as measured below.
  font.setKerning(false);
  return font;
}

TextStampRendering RenderTextStamp(const QString& text, const TextStampStyle& style, StampExtent canvas) {
  TextStampRendering r;
  const QFont font = TextStampFont(style);
  const QFontMetrics fm(font);
  // The line height given to the layout is ascent plus descent.
  const int h = fm.ascent() + fm.descent();
  QStringList lines;
  std::vector<int> widths;
  // Each stamp line is measured with the same font that later draws it. The width at index i
  // belongs to line i.
  for (const std::string& line : SplitStampLines(text.toStdString())) {
    lines << QString::fromStdString(line);
    widths.push_back(fm.horizontalAdvance(lines.back()));
  }
  // The layout is computed even when no canvas is asked for, so a caller can first get the
  // geometry and then size the canvas from it.
  r.layout = LayoutTextStamp(h, widths, style.italic, style.frame);
  // A zero or negative side returns the layout with a null image.
  if (canvas.width <= 0 || canvas.height <= 0) return r;
  r.canvas = QImage(canvas.width, canvas.height, QImage::Format_RGB32);
  r.canvas.fill(kStampGrey);
  // The frame is written straight into the pixels. The stride is bytesPerLine / 4 because every
  // RGB32 pixel takes four bytes, and scan lines may be padded.
  DrawTextStampFrame(reinterpret_cast<uint32_t*>(r.canvas.bits()), canvas.width, canvas.height,
                     std::size_t(r.canvas.bytesPerLine() / 4), r.layout);
  QPainter p(&r.canvas);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  p.setFont(font);
  p.setPen(QColor(0, 0, 0));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const int top = r.layout.text_y + static_cast<int>(i) * r.layout.line_height;
    // drawText takes a baseline, so each line's top from the layout is moved down by the ascent.
    p.drawText(QPoint(r.layout.text_x, top + fm.ascent()), lines[i]);
  }
  return r;
}

}  // namespace sigilo
