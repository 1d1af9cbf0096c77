// Display names of the file layer's type codes.
#include "image_types.h"

namespace {

struct type_name_row {
  int type_code;
  int string_id;
  const char* text;
};

constexpr int unknown_id = 204;
constexpr const char* unknown_text = "不明";

// One row per type code; FTR (8) shares the name of unknown files.
constexpr type_name_row type_names[] = {
    {IMAGE_TYPE_DCS, 193, "FTR ファイル"},          {IMAGE_TYPE_BMP, 192, "ビットマップ ファイル"},
    {IMAGE_TYPE_GIF, 195, "GIF ファイル"},          {IMAGE_TYPE_JPEG, 196, "JPEG ファイル"},
    {IMAGE_TYPE_TIFF, 201, "TIFF ファイル"},        {IMAGE_TYPE_FLASHPIX, 194, "FlashPix ファイル"},
    {IMAGE_TYPE_PHOTOCD, 198, "フォトCD ファイル"}, {IMAGE_TYPE_PNG, 199, "PNG ファイル"},
    {IMAGE_TYPE_FTR, unknown_id, unknown_text},     {IMAGE_TYPE_METAFILE, 202, "Windows メタファイル"},
    {IMAGE_TYPE_MIF, 197, "Dravix ファイル"},
};

const type_name_row* find_row(int type_code) {
  for (const type_name_row& row : type_names)
    if (row.type_code == type_code) return &row;
  return nullptr;
}

}  // namespace

int ImageTypeNameId(int type_code) {
  const type_name_row* row = find_row(type_code);
  return row ? row->string_id : unknown_id;
}

bool GetImageTypeName(int type_code, std::string& name) {
  const type_name_row* row = find_row(type_code);
  name = row ? row->text : unknown_text;
  return true;
}
