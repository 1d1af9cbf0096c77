// One-bit BMP files made from the blue channel of a 32-bit BMP.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes of a 1-bit BMP file holding the top-left out_width x out_height
// part of a source picture of src_width x src_height 32-bit pixels stored
// bottom row first (the pixel data of a 32-bit BMP). A pixel whose first
// (blue) byte is not 0 becomes palette entry 1, white; the others entry 0,
// black. Gives an empty vector when the part does not lie within the source
// or a size is not positive.
std::vector<uint8_t> MonoBmpBytes(const uint8_t* pixels, int src_height, int src_width, int out_height,
                                  int out_width);

// Reads the 32-bit pixels that follow the 54 header bytes of the source file
// and writes the 1-bit file of MonoBmpBytes to the destination (through a
// temporary file renamed into place). When the destination cannot be written,
// the folders Tovra/, Tovra/Sigilo/ and Tovra/Sigilo/VWM under app_data_folder
// (GetAppDataFolder, with its trailing "/"; empty: none) are made and the write
// is tried once more. Returns 1 on success, 0 when the source is short or
// cannot be read, the part does not lie within it, or the destination cannot
// be written.
int WriteMonoBmp(const std::string& source_path, int src_height, int src_width, const std::string& dest_path,
                 int out_height, int out_width, const std::string& app_data_folder);
