// Oracles of the codec tests: outside decoders through netpbm output,
// PNM/PAM parsing, pictures compared as RGBA. Scratch folders, files and
// tools come from the suite's test support.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "dimage.h"
#include "file_io.h"
#include "run_command.h"
#include "scratch_dir.h"

namespace codec_test {

using suite_test::read_file;
using suite_test::ScratchDir;
using suite_test::tool_installed;
using suite_test::write_file;

// A decoded picture as 8-bit RGBA, whatever the source maxval (values are
// scaled to 0..255 with rounding as pamdepth does).
struct Rgba {
  int width = 0, height = 0;
  bool has_alpha = false;
  std::vector<uint8_t> px;  // r, g, b, a
};

// Parses P1..P7 (raw and plain); false on anything else.
bool parse_pnm(const std::vector<uint8_t>& bytes, Rgba& out);
// Runs a shell command line whose stdout is a netpbm image; its program
// (the first word) must be installed, or the test fails.
bool run_to_pnm(const std::string& cmd, Rgba& out);
// Our picture as RGBA (pseudo pictures through their colour maps).
Rgba from_image(const dImage& img);
// Number of pixels whose RGB differ (alpha ignored unless with_alpha).
long count_diff(const Rgba& a, const Rgba& b, bool with_alpha = false);

}  // namespace codec_test
