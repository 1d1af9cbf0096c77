// Display names of the file layer's type codes.
#include "image_types.h"

namespace {

// One row of type_names; find_row matches on type_code alone, so the first row listing a code
// decides both its id and its text.
struct type_name_row {
  int type_code;
  int string_id;
  const char* text;
};

constexpr const char* unknown_text = "不明";

// One row per type code; FTR (8) shares the name of unknown files.
constexpr type_name_row type_names[] = {
    {IMAGE_TYPE_DCS, IMAGE_NAME_FTR, "FTR ファイル"},
    {IMAGE_TYPE_BMP, IMAGE_NAME_BMP, "ビットマップ ファイル"},
    {IMAGE_TYPE_GIF, IMAGE_NAME_GIF, "GIF ファイル"},
    {IMAGE_TYPE_JPEG, IMAGE_NAME_JPEG, "JPEG ファイル"},
    {IMAGE_TYPE_TIFF, IMAGE_NAME_TIFF, "TIFF ファイル"},
    {IMAGE_TYPE_FLASHPIX, IMAGE_NAME_FPX, "FlashPix ファイル"},
    {IMAGE_TYPE_PHOTOCD, IMAGE_NAME_PCD, "フォトCD ファイル"},
    {IMAGE_TYPE_PNG, IMAGE_NAME_PNG, "PNG ファイル"},
    {IMAGE_TYPE_FTR, IMAGE_NAME_UNKNOWN, unknown_text},
    {IMAGE_TYPE_METAFILE, IMAGE_NAME_WMF, "Windows メタファイル"},
    {IMAGE_TYPE_MIF, IMAGE_NAME_MIF, "Dravix ファイル"},
};

// Linear scan over the table; null for any code not listed, such as IMAGE_TYPE_NONE (-1) or
// IMAGE_TYPE_UNREADABLE (-2010).
const type_name_row* find_row(int type_code) {
  for (const type_name_row& row : type_names)
    if (row.type_code == type_code) return &row;
  return nullptr;
}

}  // namespace

int ImageTypeNameId(int type_code) {
  const type_name_row* row = find_row(type_code);
  // IMAGE_TYPE_FTR (8) finds its row, whose id is IMAGE_NAME_UNKNOWN, so it gives 204 just as an
  // unlisted code does.
  return row ? row->string_id : IMAGE_NAME_UNKNOWN;
}

bool GetImageTypeName(int type_code, std::string& name) {
  const type_name_row* row = find_row(type_code);
  // Unlisted codes fall back to unknown_text, so the true below never depends on the lookup.
  name = row ? row->text : unknown_text;
  return true;
}
