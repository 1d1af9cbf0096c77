// Reading of TIFF-structured metadata (EXIF blocks of JPEG files).
#pragma once

#include <cstddef>
#include <cstdint>

#include "dimage.h"

// Parses a TIFF header and its first directory (into `tiff`) and, when
// present, the EXIF sub-directory (into `exif`). Every offset and count is
// checked against size; false when the block is not usable.
bool dParseExifBlock(const uint8_t* data, size_t size, dTiffInfo& tiff, ExifDirInfo& exif);
