// dialog_units.h - dialog template units in pixels.
//
// Dialogs and pages keep the sizes and positions of their templates, given
// in dialog units. With the programs' 12-pixel font one horizontal unit (a
// quarter of the average character width) and one vertical unit (an eighth
// of the line height) are both one and a half pixels.
#pragma once

#include <QRect>
#include <QSize>

namespace ui {

constexpr int DluX(int units) { return units * 3 / 2; }
constexpr int DluY(int units) { return units * 3 / 2; }
inline QRect DluRect(int x, int y, int w, int h) { return QRect(DluX(x), DluY(y), DluX(w), DluY(h)); }
inline QSize DluSize(int w, int h) { return QSize(DluX(w), DluY(h)); }

}  // namespace ui
