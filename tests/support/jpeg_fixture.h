// jpeg_fixture.h - JPEG fixtures written by libjpeg at test time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace suite_test {

// How the samples are stored.
enum class JpegColour {
  natural,  // 1 component grey, 3 RGB as YCbCr, 4 CMYK as Adobe CMYK
  rgb,      // 3 components stored as RGB (Adobe, no transform)
  ycck,     // 4 components stored as YCCK
};

struct JpegLayout {
  int width = 64, height = 48;
  int components = 3;  // samples a pixel handed in: 1 grey, 3 RGB, 4 CMYK
  JpegColour colour = JpegColour::natural;
  int h0 = 2, v0 = 2;  // sampling factors of the first component; the others are 1 x 1
  int quality = 85;
  unsigned restart = 0;   // restart interval in MCUs, 0 none
  bool optimize = false;  // optimised Huffman tables
  bool progressive = false;
  bool arithmetic = false;
};

// The file libjpeg writes for width x height x components samples, rows
// top-down. Empty, and the test failed, when libjpeg refuses the layout.
std::vector<uint8_t> encode_jpeg(const JpegLayout& layout, const std::vector<uint8_t>& samples);
bool write_jpeg(const std::string& path, const JpegLayout& layout, const std::vector<uint8_t>& samples);

// Samples of a photograph-like picture, width x height x components, rows
// top-down: smooth gradients with noise on every sample, so every
// coefficient band is used and no block is flat.
std::vector<uint8_t> photo_samples(int width, int height, int components, uint32_t seed);

// The file with its last scan (from its start-of-scan marker to the end of
// the picture) repeated until it holds `scans` scans: the work of a
// decoder grows with each, the file by a few bytes.
std::vector<uint8_t> repeat_last_scan(const std::vector<uint8_t>& jpeg, size_t scans);
// The file with its frame header claiming width x height; the data stays as
// it was (a decoder meets its end early and makes up the rest).
std::vector<uint8_t> claim_frame_size(std::vector<uint8_t> jpeg, int width, int height);

}  // namespace suite_test
