// color_scheme.cpp - the colour table, searched in order up to its
// terminating row.
#include "color_scheme.h"

#include <QColor>

namespace crvguide {

namespace {

// One row pairs a key with an opaque colour.
struct SchemeRow {
  int key;
  QRgb color;
};

// The zero-keyed final row must stay last, because the search below never looks past it.
constexpr SchemeRow kScheme[] = {
    {1, qRgb(158, 190, 229)},  {2, qRgb(255, 255, 255)},  {3, qRgb(100, 100, 255)},
    {4, qRgb(0, 0, 0)},        {5, qRgb(136, 186, 238)},  {6, qRgb(158, 190, 229)},
    {7, qRgb(136, 186, 238)},  {8, qRgb(183, 206, 236)},  {9, qRgb(183, 206, 236)},
    {10, qRgb(100, 100, 255)}, {11, qRgb(0, 0, 0)},       {12, qRgb(255, 255, 255)},
    {13, qRgb(158, 190, 229)}, {14, qRgb(0, 0, 0)},       {15, qRgb(183, 210, 237)},
    {16, qRgb(183, 210, 237)}, {17, qRgb(158, 190, 229)}, {0, qRgb(0, 0, 0)},  // terminator
};
constexpr int kRows = int(sizeof kScheme / sizeof kScheme[0]);

}  // namespace

// This is a linear scan that stops at the first matching key. Any missing key, and key 0 itself,
// ends on the last row (index 17), so callers always get a valid index.
int FindSchemeEntry(int key) {
  int i = 0;
  while (i < kRows - 1 && kScheme[i].key != key) ++i;
  return i;
}

QRgb GetSchemeColor(int key) { return kScheme[FindSchemeEntry(key)].color; }

// This uses the same lookup as GetSchemeColor, so it returns the same colour for every key.
QRgb GetSchemeDefaultColor(int key) { return kScheme[FindSchemeEntry(key)].color; }

}  // namespace crvguide
