// rwd_lanes.h: the detect core's vector code behind plain functions
// (rwd_lanes.cpp). Each works on four samples, entries or taps at a time,
// every lane with the operations of the one-at-a-time form in their order,
// so it gives the same floats as that form (floating-point contraction is
// off). The one-at-a-time forms live in rwd_detect.cpp, where the
// algorithm uses them for whatever the lanes leave; the parity tests
// (RwmResample, RwmMeasure) compare the two bit for bit.
#pragma once

#include <cstdint>

// f[i] = src[i] as floats, i in 0..n - 1 (exact).
void rwd_bytes_to_floats(float* f, const uint8_t* src, int n);

// Rounded luminance 0.299 r + 0.587 g + 0.114 b + 0.5 (its floor) of the
// pixels of rgb (red, green, blue floats) into out, four pixels at a time;
// returns how many pixels it did (a multiple of 4, at most width).
int rwd_luminance4(uint8_t* out, const float* rgb, int width);

// Horizontal pass of the cubic kernel over one source row (fr[i]: its
// pixel in column i) for every group of four taps g..g + 3 whose run[g / 4]
// is +1 or -1 (their source columns step forwards or backwards by one, all
// inside the picture): h[t] = sum over c of w[c * n + t] * fr[index[t] - 1 + c].
// Groups with run 0, and the taps beyond the last whole group, are left.
void rwd_row_sums_runs(float* h, const float* fr, const int* index, const float* w, int n, const int8_t* run);

// Vertical pass for every group of four outputs x..x + 3 whose run[x / 4]
// is not 0: out[x] = ((0 + w[0] h0[x]) + w[1] h1[x]) + w[2] h2[x]) + w[3] h3[x].
// Other groups, and outputs beyond the last whole group, are left.
void rwd_column_sums_runs(float* out, const float* h0, const float* h1, const float* h2, const float* h3,
                          const float w[4], int n, const int8_t* run);

// A general map's resampling of one output row, four samples at a time.
struct rwd_row_map {
  float m00, m01, m10, m11;  // source column m00 X + m01 Y, row m10 X + m11 Y
  float Y, dx;               // the output row (with its shift) and the column shift
  float width, height;       // the picture: samples outside it are 0
  const uint8_t* px;         // the picture with a 2-pixel zero border, from its corner
  int stride;                // bytes a row of px (width + 4)
};
// Bicubic samples out[x] for x = from, from + 4, ... while x < end and
// x + 4 <= limit (X = x + dx); returns the first x not done.
int rwd_bicubic_lanes(float* out, int from, int end, int limit, const rwd_row_map& m);

// The sums of the 2 x 2 pixels of four layout entries side by side: v[i]
// = r0[2i] + r0[2i + 1] + r1[2i] + r1[2i + 1].
void rwd_entry_sums4(float v[4], const float* r0, const float* r1);

// The same four entries' sums in a plane shifted by a fraction and
// interpolated linearly from the 3 x 3 pixels around each (p[r] points at
// the first pixel of row r; ry, cx the row and column weights): v[i] =
// sum over r of ry[r] * (cx[0] p[r][2i] + cx[1] p[r][2i + 1] + cx[2] p[r][2i + 2]).
void rwd_shifted_sums4(float v[4], const float* const p[3], const float ry[3], const float cx[3]);
