// Type codes of image files as the file layer names them, with their display
// names. These codes are the file layer's own numbering; the image library's
// file types are a different one.
#pragma once

#include <string>

enum ImageTypeCode {
  IMAGE_TYPE_NONE = -1,  // not an image file
  IMAGE_TYPE_UNREADABLE = -2010,
  IMAGE_TYPE_DCS = 0,
  IMAGE_TYPE_BMP = 1,
  IMAGE_TYPE_GIF = 2,
  IMAGE_TYPE_JPEG = 3,
  IMAGE_TYPE_TIFF = 4,
  IMAGE_TYPE_FLASHPIX = 5,
  IMAGE_TYPE_PHOTOCD = 6,
  IMAGE_TYPE_PNG = 7,
  IMAGE_TYPE_FTR = 8,
  IMAGE_TYPE_METAFILE = 20,  // WMF or EMF
  IMAGE_TYPE_MIF = 21,
};

// Ids of the display names, the numbers earlier versions gave them in the
// watermark tool's string table. The texts are this table's alone; no
// program keeps a copy of them.
enum ImageTypeNameIds : int {
  IMAGE_NAME_BMP = 192,      // "ビットマップ ファイル"
  IMAGE_NAME_FTR = 193,      // "FTR ファイル"
  IMAGE_NAME_FPX = 194,      // "FlashPix ファイル"
  IMAGE_NAME_GIF = 195,      // "GIF ファイル"
  IMAGE_NAME_JPEG = 196,     // "JPEG ファイル"
  IMAGE_NAME_MIF = 197,      // "Dravix ファイル"
  IMAGE_NAME_PCD = 198,      // "フォトCD ファイル"
  IMAGE_NAME_PNG = 199,      // "PNG ファイル"
  IMAGE_NAME_TIFF = 201,     // "TIFF ファイル"
  IMAGE_NAME_WMF = 202,      // "Windows メタファイル"
  IMAGE_NAME_UNKNOWN = 204,  // "不明"
};

// String-table id of the display name of a type code (IMAGE_NAME_UNKNOWN
// for every code without a name of its own).
int ImageTypeNameId(int type_code);

// Fills name with the display name of the type code. Returns true when the
// name was found, which it always is: unknown codes are named "不明".
bool GetImageTypeName(int type_code, std::string& name);
