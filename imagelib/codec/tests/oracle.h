// Test helpers: temporary folders, outside decoders, PNM/PAM parsing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "dimage.h"

namespace codec_test {

// A fresh folder under the test temporary folder.
std::string make_temp_dir();
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> read_file(const std::string& path);

// A decoded picture as 8-bit RGBA, whatever the source maxval (values are
// scaled to 0..255 with rounding as pamdepth does).
struct Rgba {
  int width = 0, height = 0;
  bool has_alpha = false;
  std::vector<uint8_t> px;  // r, g, b, a
};

// Parses P1..P7 (raw and plain); false on anything else.
bool parse_pnm(const std::vector<uint8_t>& bytes, Rgba& out);
// Runs a shell command line whose stdout is a netpbm image.
bool run_to_pnm(const std::string& cmd, Rgba& out);
// Our picture as RGBA (pseudo pictures through their colour maps).
Rgba from_image(const dImage& img);
// Number of pixels whose RGB differ (alpha ignored unless with_alpha).
long count_diff(const Rgba& a, const Rgba& b, bool with_alpha = false);
// True when the tool is installed.
bool have_tool(const char* name);

}  // namespace codec_test
