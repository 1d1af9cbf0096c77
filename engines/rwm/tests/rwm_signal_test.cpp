// Float stages of the invisible-watermark engine: FFT, translation
// estimate, template table, registration and the embed core's guards.
// Tolerance tests.
#include "rwm_internal.h"
#include "rws_fft.h"
#include "rwm_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

namespace {

TEST(RwmFft, MatchesNaiveDftForEveryLength) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> U(-1, 1);
  for (int n = 4; n <= 512; n *= 2) {
    SCOPED_TRACE(n);
    std::vector<float> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      re[size_t(i)] = U(rng);
      im[size_t(i)] = U(rng);
    }
    for (int dir = 0; dir < 2; ++dir) {
      std::vector<float> r2 = re, i2 = im;
      ASSERT_EQ(0, rws_fft_transform(n, dir, r2.data(), i2.data()));
      double sgn = dir == 0 ? -1 : 1;
      for (int k = 0; k < n; ++k) {
        std::complex<double> s = 0;
        for (int j = 0; j < n; ++j)
          s += std::complex<double>(re[size_t(j)], im[size_t(j)]) *
               std::polar(1.0, sgn * 2 * M_PI * double(k) * j / n);
        ASSERT_NEAR(s.real(), r2[size_t(k)], 1e-4 * n);
        ASSERT_NEAR(s.imag(), i2[size_t(k)], 1e-4 * n);
      }
    }
  }
  float r[3] = {0}, i[3] = {0};
  EXPECT_NE(0, rws_fft_transform(3, 0, r, i));
  EXPECT_NE(0, rws_fft_transform(1024, 0, r, i));
}

TEST(RwmFft, FourLaneTransformGivesEveryLaneTheScalarValues) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> U(-300, 300);
  for (int n = 4; n <= 512; n *= 2)
    for (int dir = 0; dir < 2; ++dir) {
      SCOPED_TRACE(testing::Message() << "n " << n << " dir " << dir);
      std::vector<float> cs(static_cast<size_t>(n / 2)), sn(static_cast<size_t>(n / 2));
      rws_fft_twiddles(n, cs.data(), sn.data());
      std::vector<rw_v4> re4(static_cast<size_t>(n)), im4(static_cast<size_t>(n));
      std::vector<std::vector<float>> re(4, std::vector<float>(static_cast<size_t>(n))), im = re;
      for (int l = 0; l < 4; ++l)
        for (int i = 0; i < n; ++i) {
          re4[size_t(i)][l] = re[size_t(l)][size_t(i)] = U(rng);
          im4[size_t(i)][l] = im[size_t(l)][size_t(i)] = U(rng);
        }
      rws_fft_core4(n, dir, re4.data(), im4.data(), cs.data(), sn.data());
      for (int l = 0; l < 4; ++l) {
        rws_fft_core(n, dir, re[size_t(l)].data(), im[size_t(l)].data(), cs.data(), sn.data());
        for (int i = 0; i < n; ++i) {
          // the same floats, bit for bit
          ASSERT_EQ(re[size_t(l)][size_t(i)], re4[size_t(i)][l]) << "lane " << l << " element " << i;
          ASSERT_EQ(im[size_t(l)][size_t(i)], im4[size_t(i)][l]) << "lane " << l << " element " << i;
        }
      }
    }
}

TEST(RwmFft, TwoDimensionalForwardIsScaledAndInverseRestores) {
  const int M = 16, N = 32;
  std::mt19937 rng(8);
  std::uniform_real_distribution<float> U(0, 255);
  std::vector<float> re(M * N), im(M * N, 99.0f), orig(M * N);
  for (auto& v : re) v = U(rng);
  orig = re;
  ASSERT_EQ(0, rws_fft2d(M, N, 0, re.data(), im.data()));
  for (int v : {0, 3, 9}) {
    for (int u : {0, 5, 31}) {
      std::complex<double> s = 0;
      for (int y = 0; y < M; ++y)
        for (int x = 0; x < N; ++x)
          s += double(orig[size_t(y) * N + x]) *
               std::polar(1.0, -2 * M_PI * (double(u) * x / N + double(v) * y / M));
      s /= double(M * N);
      EXPECT_NEAR(s.real(), re[size_t(v) * N + u], 1e-3);
      EXPECT_NEAR(s.imag(), im[size_t(v) * N + u], 1e-3);
    }
  }
  ASSERT_EQ(0, rws_fft2d(M, N, 1, re.data(), im.data()));
  for (int k = 0; k < M * N; ++k) ASSERT_NEAR(orig[size_t(k)], re[size_t(k)], 1e-2);
}

// The sync pattern of one layout set at amplitude 5 as a 128 x 128 plane.
std::vector<float> sync_plane(const rwc_layout& lay, int set) {
  std::vector<float> pat(128 * 128);
  float* rows[128];
  for (int y = 0; y < 128; ++y) rows[y] = pat.data() + y * 128;
  rwc_fill_rows(rows, 16, 16, lay.set[set].sync, 5.0f);
  return pat;
}

struct est_case {
  int R, C;
  bool negate, turn;
};

TEST(RwmTranslationEstimate, RecoversShiftSignAndSet) {
  uint8_t seed[16] = {0x55, 0x66};
  rwc_layout lay;
  rwc_build_layouts(&lay, seed);
  const std::vector<float> pat = sync_plane(lay, 0);
  const est_case cases[] = {{0, 0, false, false},  {17, 93, false, false}, {127, 1, false, false},
                            {40, 64, true, false}, {5, 77, false, true},   {64, 3, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "R " << c.R << " C " << c.C << " neg " << c.negate << " turn "
                                    << c.turn);
    std::vector<float> f(128 * 128);
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        float v = pat[size_t((y - c.R + 128) % 128) * 128 + size_t((x - c.C + 128) % 128)];
        f[size_t(y) * 128 + x] = (c.negate ? -v : v) + 100.0f;
      }
    if (c.turn) {
      std::vector<float> g(f.size());
      for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) g[size_t(y) * 128 + x] = f[size_t(127 - y) * 128 + size_t(127 - x)];
      f = g;
    }
    rws_estimate_out out;
    ASSERT_EQ(0, rws_estimate(&out, f.data(), 128, lay.set[0].sync, lay.set[1].sync));
    EXPECT_EQ(c.turn ? 1 : 0, out.set);
    EXPECT_EQ(c.negate ? -1 : 1, out.sign);
    EXPECT_EQ(c.turn ? (128 - c.R) % 128 : c.R, out.row);
    EXPECT_EQ(c.turn ? (128 - c.C) % 128 : c.C, out.col);
    EXPECT_LE(std::fabs(out.row_frac), 1.0f);
  }
}

TEST(RwmTranslationEstimate, ConstantPlaneGivesOriginSetOne) {
  uint8_t seed[16] = {1};
  rwc_layout lay;
  rwc_build_layouts(&lay, seed);
  std::vector<float> f(128 * 128, 77.0f);
  rws_estimate_out out;
  ASSERT_EQ(0, rws_estimate(&out, f.data(), 128, lay.set[0].sync, lay.set[1].sync));
  EXPECT_EQ(0, out.row);
  EXPECT_EQ(0, out.col);
  EXPECT_EQ(0.0f, out.row_frac);
  EXPECT_EQ(0.0f, out.col_frac);
  EXPECT_EQ(1, out.sign);
  EXPECT_EQ(1, out.set);
}

// Two copies of the sync pattern, the weaker one the mark's: the further
// estimates give it second, and the first estimate is rws_estimate's own.
TEST(RwmTranslationEstimate, AlternatesListSeparatePeaksBestFirst) {
  uint8_t seed[16] = {3, 1, 4};
  rwc_layout lay;
  rwc_build_layouts(&lay, seed);
  const std::vector<float> pat = sync_plane(lay, 0);
  struct two_case {
    int R1, C1;  // strong copy
    int R2, C2;  // weak copy, negated when neg2
    bool neg2;
    int set2;  // layout set of the weak copy
  };
  const two_case cases[] = {{60, 100, 41, 65, true, 0}, {0, 0, 1, 3, false, 0}, {127, 127, 64, 2, false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "strong " << c.R1 << "," << c.C1 << " weak " << c.R2 << "," << c.C2);
    const std::vector<float> pat2 = sync_plane(lay, c.set2);
    std::vector<float> f(128 * 128);
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        float a = pat[size_t((y - c.R1 + 128) % 128) * 128 + size_t((x - c.C1 + 128) % 128)];
        float b = pat2[size_t((y - c.R2 + 128) % 128) * 128 + size_t((x - c.C2 + 128) % 128)];
        f[size_t(y) * 128 + x] = a + (c.neg2 ? -0.6f : 0.6f) * b + 50.0f;
      }
    rws_estimate_out one;
    ASSERT_EQ(0, rws_estimate(&one, f.data(), 128, lay.set[0].sync, lay.set[1].sync));
    rws_estimate_out alt[RWS_MAX_ALTERNATES];
    ASSERT_EQ(3, rws_estimate_alternates(alt, 3, f.data(), 128, lay.set[0].sync, lay.set[1].sync));
    EXPECT_EQ(one.row, alt[0].row);
    EXPECT_EQ(one.col, alt[0].col);
    EXPECT_EQ(one.row_frac, alt[0].row_frac);
    EXPECT_EQ(one.col_frac, alt[0].col_frac);
    EXPECT_EQ(one.sign, alt[0].sign);
    EXPECT_EQ(one.set, alt[0].set);
    EXPECT_EQ(c.R1, alt[0].row);
    EXPECT_EQ(c.C1, alt[0].col);
    EXPECT_EQ(0, alt[0].set);
    EXPECT_EQ(c.R2, alt[1].row);
    EXPECT_EQ(c.C2, alt[1].col);
    EXPECT_EQ(c.neg2 ? -1 : 1, alt[1].sign);
    EXPECT_EQ(c.set2, alt[1].set);
    // the third is neither of them nor next to them
    for (int i = 0; i < 2; ++i) {
      int dr = std::abs(alt[2].row - alt[i].row), dc = std::abs(alt[2].col - alt[i].col);
      dr = std::min(dr, 128 - dr);
      dc = std::min(dc, 128 - dc);
      EXPECT_TRUE(alt[2].set != alt[i].set || dr > 1 || dc > 1);
    }
  }
  // a flat plane: rws_estimate's answer, once
  std::vector<float> flat(128 * 128, 9.0f);
  rws_estimate_out alt[RWS_MAX_ALTERNATES];
  ASSERT_EQ(1, rws_estimate_alternates(alt, 3, flat.data(), 128, lay.set[0].sync, lay.set[1].sync));
  EXPECT_EQ(0, alt[0].row);
  EXPECT_EQ(0, alt[0].col);
  EXPECT_EQ(1, alt[0].sign);
  EXPECT_EQ(1, alt[0].set);
}

TEST(RwmTemplate, BytesStayInRangeAndSpectrumShowsTheConstellation) {
  std::vector<uint8_t> t(128 * 128);
  rwe_template_pattern(t.data());
  for (uint8_t b : t) {
    ASSERT_GE(b, 114);
    ASSERT_LE(b, 142);
  }
  std::vector<float> re(128 * 128), im(128 * 128);
  for (int k = 0; k < 128 * 128; ++k) re[size_t(k)] = float(t[size_t(k)]) / 8.0f - 16.0f;
  ASSERT_EQ(0, rws_fft2d(128, 128, 0, re.data(), im.data()));
  std::vector<bool> is_template(128 * 128, false);
  for (const auto& p : rwr_template_points) {
    int u = (int(p[0]) + 128) % 128, v = int(p[1]);
    is_template[size_t(v) * 128 + u] = true;
    is_template[size_t((128 - v) % 128) * 128 + size_t((128 - u) % 128)] = true;
    float mag = std::hypot(re[size_t(v) * 128 + u], im[size_t(v) * 128 + u]);
    EXPECT_NEAR(0.0625f, mag, 0.01f);
  }
  float off = 0;
  for (int k = 1; k < 128 * 128; ++k)
    if (!is_template[size_t(k)]) off = std::fmax(off, std::hypot(re[size_t(k)], im[size_t(k)]));
  EXPECT_LT(off, 0.01f);
}

// A textured plane carrying the template everywhere, warped by A.
std::vector<uint8_t> template_plane(int w, int h, const double A[4]) {
  std::vector<uint8_t> t(128 * 128);
  rwe_template_pattern(t.data());
  std::vector<uint8_t> base = rwt::make_image(w, h, 1, 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double v =
          base[size_t(y) * w + x] * 0.5 + 64 + 0.3 * (t[size_t(y % 128) * 128 + size_t(x % 128)] - 128.0);
      base[size_t(y) * w + x] = uint8_t(std::lround(std::fmin(255, std::fmax(0, v))));
    }
  return rwt::warp(base, w, h, 1, A[0], A[1], A[2], A[3], w, h);
}

// The detector's resampling paths (whole pixels, whole-pixel maps with a
// sub-pixel shift, quarter turns in blocks, general maps four pixels at a
// time) give exactly the samples of plain one-at-a-time bicubic
// interpolation, for all eight orientations and general maps, several
// shifts and sizes that leave partial blocks and groups.
TEST(RwmResample, FastPathsGiveTheGeneralPathsSamples) {
  std::mt19937 rng(21);
  const struct { int w, h; } sizes[] = {{300, 261}, {257, 333}};
  // the eight orientations, then general maps (a turn, a scaling with
  // a shear, a mirrored turn, and turns near 45 degrees that scale up,
  // whose rows run mostly outside the picture)
  const float c7 = std::cos(0.12f), s7 = std::sin(0.12f);
  const rwr_map orientations[13] = {{1, 0, 0, 1},
                                    {-1, 0, 0, 1},
                                    {1, 0, 0, -1},
                                    {-1, 0, 0, -1},
                                    {0, -1, 1, 0},
                                    {0, 1, -1, 0},
                                    {0, 1, 1, 0},
                                    {0, -1, -1, 0},
                                    {c7, -s7, s7, c7},
                                    {0.8f, 0.05f, -0.02f, 1.13f},
                                    {-c7, s7, s7, c7},
                                    {1.356f, 1.386f, -1.102f, 1.689f},
                                    {-1.42f, 1.273f, 1.06f, 1.704f}};
  const float shifts[][2] = {{0, 0}, {0.3f, 0.7f}, {0.999f, 0.25f}, {0.5f, 0}};
  for (const auto& sz : sizes) {
    std::vector<uint8_t> grey(size_t(sz.w) * size_t(sz.h));
    for (int y = 0; y < sz.h; ++y)
      for (int x = 0; x < sz.w; ++x)
        grey[size_t(y) * sz.w + x] = uint8_t((x * 7 + y * 3 + int(rng() % 61)) & 255);
    for (const rwr_map& F : orientations) {
      rwr_map G;
      rwr_invert(&G, &F);
      for (const auto& sh : shifts) {
        SCOPED_TRACE(testing::Message() << sz.w << "x" << sz.h << " map " << F.m00 << "," << F.m01 << ","
                                        << F.m10 << "," << F.m11 << " shift " << sh[0] << "," << sh[1]);
        rw_plane fast, slow;
        ASSERT_EQ(RWM_OK, rwd_resample_grey(&fast, grey.data(), sz.w, sz.h, F, G, sh[0], sh[1], false));
        ASSERT_EQ(RWM_OK, rwd_resample_grey(&slow, grey.data(), sz.w, sz.h, F, G, sh[0], sh[1], true));
        ASSERT_EQ(slow.rows, fast.rows);
        ASSERT_EQ(slow.cols, fast.cols);
        size_t differ = 0, nonzero = 0;
        for (size_t i = 0; i < size_t(slow.rows) * size_t(slow.cols); ++i) {
          if (std::memcmp(&slow.data[i], &fast.data[i], sizeof(float)) != 0) ++differ;
          if (slow.data[i] != 0) ++nonzero;
        }
        EXPECT_EQ(0u, differ);
        EXPECT_GT(nonzero, size_t(sz.w) * size_t(sz.h) / 2);  // the picture is there
      }
    }
  }
}

// The measurements take the four entries of a cell's row at a time; they
// must give exactly the statistics of the entry-by-entry walk, plain and
// shifted, on planes whose tiles and cells are cut at every edge and
// whose corners hold no picture (a turned resampling).
TEST(RwmMeasure, LanesGiveTheEntryByEntryStatistics) {
  rwc_layout lay;
  const uint8_t seed[16] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};
  rwc_build_layouts(&lay, seed);
  std::mt19937 rng(5);
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  const rwr_map maps[2] = {{1, 0, 0, 1}, {1.3f * c, -1.3f * s, 1.3f * s, 1.3f * c}};
  const int offsets[][2] = {{0, 0}, {5, 122}, {77, 31}, {127, 1}};
  const float shifts[][2] = {{0.3f, -0.7f}, {-1, 0.5f}, {0.999f, 0.001f}};
  for (const auto& sz : {std::array<int, 2>{300, 261}, std::array<int, 2>{257, 333}}) {
    std::vector<uint8_t> grey(size_t(sz[0]) * size_t(sz[1]));
    for (auto& p : grey) p = uint8_t(rng() % 256);
    for (const rwr_map& F : maps) {
      rwr_map G;
      rwr_invert(&G, &F);
      rw_plane plane;
      ASSERT_EQ(RWM_OK, rwd_resample_grey(&plane, grey.data(), sz[0], sz[1], F, G, 0, 0, false));
      for (const auto& off : offsets)
        for (int set = 0; set < 2; ++set)
          for (const auto& sh : shifts) {
            SCOPED_TRACE(testing::Message()
                         << sz[0] << "x" << sz[1] << " map " << F.m00 << " offset " << off[0] << "," << off[1]
                         << " set " << set << " shift " << sh[0] << "," << sh[1]);
            const int g = set ? -1 : 1;
            rwd_bit_stats lanes[4], plain[4];
            std::memset(lanes, 0x55, sizeof lanes);
            std::memset(plain, 0xaa, sizeof plain);
            rwd_accumulate_both(&lanes[0], &lanes[1], &lanes[2], &lanes[3], plane.data, plane.cols,
                                plane.rows, plane.cols, off[0], off[1], g, &lay.set[set], sh[0], sh[1], true);
            rwd_accumulate_both(&plain[0], &plain[1], &plain[2], &plain[3], plane.data, plane.cols,
                                plane.rows, plane.cols, off[0], off[1], g, &lay.set[set], sh[0], sh[1],
                                false);
            EXPECT_EQ(0, std::memcmp(lanes, plain, sizeof lanes));
            int counted = 0;
            for (int b = 0; b < RWM_CODE_CARRIED; ++b) counted += plain[0].n[b] > 0;
            EXPECT_GT(counted, RWM_CODE_CARRIED / 2);  // the tiles were measured
          }
    }
  }
}

TEST(RwmRegistration, RecoversKnownMapsWithinOneHundredth) {
  const double deg = M_PI / 180;
  struct row {
    const char* name;
    double A[4];
  };
  const row rows[] = {
      {"rotation 10", {std::cos(10 * deg), -std::sin(10 * deg), std::sin(10 * deg), std::cos(10 * deg)}},
      {"rotation 30", {std::cos(30 * deg), -std::sin(30 * deg), std::sin(30 * deg), std::cos(30 * deg)}},
      {"scale 1.5", {1.5, 0, 0, 1.5}},
      {"scale 0.75", {0.75, 0, 0, 0.75}},
      {"mirror", {-1, 0, 0, 1}},
      {"aspect", {1.25, 0, 0, 1.0}},
      {"shear", {1, 0.15, 0, 1}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<uint8_t> img = template_plane(512, 512, r.A);
    rwr_map F{1, 0, 0, 1}, G{1, 0, 0, 1};
    int matches = 0;
    ASSERT_EQ(0, rwr_register(&F, &G, &matches, img.data(), 512, 512, 512, 1.0f));
    // F undoes A, up to the sign that magnitudes cannot see
    double det = r.A[0] * r.A[3] - r.A[1] * r.A[2];
    double inv[4] = {r.A[3] / det, -r.A[1] / det, -r.A[2] / det, r.A[0] / det};
    double s = (F.m00 * inv[0] + F.m11 * inv[3] + F.m01 * inv[1] + F.m10 * inv[2]) >= 0 ? 1 : -1;
    EXPECT_NEAR(s * inv[0], F.m00, 0.01);
    EXPECT_NEAR(s * inv[1], F.m01, 0.01);
    EXPECT_NEAR(s * inv[2], F.m10, 0.01);
    EXPECT_NEAR(s * inv[3], F.m11, 0.01);
    // G is the inverse of F
    EXPECT_NEAR(1.0, G.m00 * F.m00 + G.m01 * F.m10, 1e-4);
    EXPECT_NEAR(0.0, G.m00 * F.m01 + G.m01 * F.m11, 1e-4);
    EXPECT_GE(matches, 10);
  }
}

// A ratio plane of 512-bin blocks (rows 0..255, column u + 256): 1 everywhere
// and a bump of the given height at every template point that F places
// inside, as the coarse search sees a weakened template.
std::vector<float> template_ratio(const rwr_map& F, float height) {
  const int n = 512, H = n / 2;
  std::vector<float> z(size_t(H) * n, 1.0f);
  for (const auto& t : rwr_template_points) {
    double x = 4.0 * (F.m00 * t[0] + F.m10 * t[1]), y = 4.0 * (F.m01 * t[0] + F.m11 * t[1]);
    if (y < 0) {
      x = -x;
      y = -y;
    }
    for (int v = std::max(0, int(y) - 3); v <= std::min(H - 1, int(y) + 4); ++v)
      for (int u = std::max(-H, int(std::floor(x)) - 3); u <= std::min(H - 1, int(std::floor(x)) + 4); ++u) {
        double d2 = (v - y) * (v - y) + (u - x) * (u - x);
        z[size_t(v) * n + size_t(u + H)] += float((height - 1) * std::exp(-d2 / (2 * 0.8 * 0.8)));
      }
  }
  return z;
}

// Sum of the entries' errors over the sum of the true entries.
double map_off(const rwr_map& a, const rwr_map& b) {
  return (std::fabs(a.m00 - b.m00) + std::fabs(a.m01 - b.m01) + std::fabs(a.m10 - b.m10) +
          std::fabs(a.m11 - b.m11)) /
         (std::fabs(b.m00) + std::fabs(b.m01) + std::fabs(b.m10) + std::fabs(b.m11));
}

TEST(RwmRegistration, FinerGridSettlesAMapAGridStepOff) {
  // true maps (picture to marked picture): a turn at full scale, and a
  // shrink that leaves part of the template beyond the block's band
  const rwr_map truths[] = {
      {0.98f * std::cos(0.2f), -0.98f * std::sin(0.2f), 0.98f * std::sin(0.2f), 0.98f * std::cos(0.2f)},
      {1.45f * std::cos(-0.05f), -1.45f * std::sin(-0.05f), 1.45f * std::sin(-0.05f),
       1.45f * std::cos(-0.05f)}};
  // start maps: the truth turned by d and scaled by exp(g)
  const float starts[][2] = {
      {0, 0}, {0.008f, -0.006f}, {-0.011f, 0.010f}, {0.0045f, 0.0045f}, {-0.006f, -0.009f}};
  for (const rwr_map& T : truths) {
    const std::vector<float> z = template_ratio(T, 2.2f);
    const float at_truth = rwr_fine_score(z.data(), 512, T);
    EXPECT_GT(at_truth, 1.5f);
    for (const auto& st : starts) {
      SCOPED_TRACE(testing::Message() << T.m00 << " start " << st[0] << ", " << st[1]);
      const float c = std::exp(st[1]) * std::cos(st[0]), sn = std::exp(st[1]) * std::sin(st[0]);
      const rwr_map S{T.m00 * c + T.m01 * sn, -T.m00 * sn + T.m01 * c, T.m10 * c + T.m11 * sn,
                      -T.m10 * sn + T.m11 * c};
      const rwr_map R = rwr_fine_map(z.data(), 512, S);
      EXPECT_LT(map_off(R, T), 0.001) << "start " << map_off(S, T) * 100 << " % off";
      EXPECT_GE(rwr_fine_score(z.data(), 512, R), rwr_fine_score(z.data(), 512, S));
    }
  }
}

TEST(RwmRegistration, FinerGridKeepsAMapThatPlacesTooFewPoints) {
  // scaled so far that fewer than 16 template points fall inside
  const rwr_map F{6, 0, 0, 6};
  const std::vector<float> z = template_ratio(rwr_map{1, 0, 0, 1}, 3.0f);
  EXPECT_EQ(0.0f, rwr_fine_score(z.data(), 512, F));
  const rwr_map R = rwr_fine_map(z.data(), 512, F);
  EXPECT_EQ(F.m00, R.m00);
  EXPECT_EQ(F.m01, R.m01);
  EXPECT_EQ(F.m10, R.m10);
  EXPECT_EQ(F.m11, R.m11);
}

// A geometric change applied to a marked picture: x_changed = A x_marked
// about the picture's centre (rwt::warp), then a shift by whole pixels.
struct change {
  const char* name;
  double A[4];
  int dy = 0, dx = 0;
};
change turn_scale(const char* name, double degrees, double scale, int dy = 0, int dx = 0) {
  const double c = scale * std::cos(degrees * M_PI / 180), s = scale * std::sin(degrees * M_PI / 180);
  return change{name, {c, -s, s, c}, dy, dx};
}

std::vector<uint8_t> apply(const change& c, const std::vector<uint8_t>& px, int w, int h) {
  std::vector<uint8_t> warped = rwt::warp(px, w, h, 1, c.A[0], c.A[1], c.A[2], c.A[3], w, h);
  std::vector<uint8_t> out(warped.size(), 128);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int ys = y - c.dy, xs = x - c.dx;
      if (ys >= 0 && ys < h && xs >= 0 && xs < w) out[size_t(y) * w + x] = warped[size_t(ys) * w + xs];
    }
  return out;
}

// A grey picture of w x h marked with label 0x1234 under rwt::KEY_A.
std::vector<uint8_t> marked_picture(std::vector<uint8_t> px, int w, int h) {
  const uint8_t label[2] = {0x12, 0x34};
  EXPECT_EQ(RWM_OK, rwe_embed_keyed(px.data(), 1, w, h, 0, rwt::KEY_A, label, 0x20));
  return px;
}

// How far a map F (changed picture to marked picture, the detector's
// convention) is from undoing the change A: F A must be the identity, or
// its negative (a half turn, which the second layout set reads), within
// tol in every entry. A map 1 % off no longer decodes after shrinking or a
// JPEG save, so the tests allow half of that.
constexpr double MAP_TOLERANCE = 0.005;
testing::AssertionResult undoes(const rwr_map& F, const double A[4], double tol = MAP_TOLERANCE) {
  const double P[4] = {F.m00 * A[0] + F.m01 * A[2], F.m00 * A[1] + F.m01 * A[3], F.m10 * A[0] + F.m11 * A[2],
                       F.m10 * A[1] + F.m11 * A[3]};
  for (const double sign : {1.0, -1.0}) {
    const double I[4] = {sign, 0, 0, sign};
    double off = 0;
    for (int i = 0; i < 4; ++i) off = std::max(off, std::fabs(P[i] - I[i]));
    if (off <= tol) return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "map " << F.m00 << ", " << F.m01 << ", " << F.m10 << ", " << F.m11
                                     << " times the change gives " << P[0] << ", " << P[1] << ", " << P[2]
                                     << ", " << P[3] << " (determinant of the map "
                                     << F.m00 * F.m11 - F.m01 * F.m10 << ")";
}

// The changes a read must undo: turns, scalings, an aspect change, a shift
// and their mixes.
std::vector<change> changes() {
  return {turn_scale("unchanged", 0, 1),
          turn_scale("turn 5", 5, 1),
          turn_scale("turn 12", 12, 1),
          turn_scale("turn -20", -20, 1),
          turn_scale("turn 30", 30, 1),
          turn_scale("scale 0.7", 0, 0.7),
          turn_scale("scale 0.85", 0, 0.85),
          turn_scale("scale 1.3", 0, 1.3),
          turn_scale("shift 37, -53", 0, 1, 37, -53),
          turn_scale("turn 12 scale 0.8", 12, 0.8),
          turn_scale("turn -8 scale 1.2", -8, 1.2),
          turn_scale("turn 12 shift 21, 45", 12, 1, 21, 45),
          change{"aspect 1.2", {1.2, 0, 0, 1}}};
}

// On marked pictures where the template shows (textured), registration
// gives a map for every change, the map undoes that change and no other
// change of the table, and G is F's inverse. On smooth pictures the
// isolated peaks are mostly the picture's own, and a map fitted to them
// must not be given as found: there it gives no map, or one that undoes
// the change.
TEST(RwmRegistration, MapUndoesTheAppliedChangeOrThereIsNone) {
  struct picture {
    const char* name;
    int w, h;
    std::vector<uint8_t> px;
    bool template_shows;
  };
  const picture pictures[] = {
      {"textured 640x512", 640, 512, rwt::make_image(640, 512, 1, 21), true},
      {"smooth 600x500 seed 12", 600, 500, rwt::make_smooth_image(600, 500, 1, 12), false},
      {"smooth 640x600 seed 5", 640, 600, rwt::make_smooth_image(640, 600, 1, 5), false},
      {"smooth 300x420 seed 7", 300, 420, rwt::make_smooth_image(300, 420, 1, 7), false}};
  const std::vector<change> all = changes();
  for (const picture& p : pictures) {
    const std::vector<uint8_t> px = marked_picture(p.px, p.w, p.h);
    for (const change& c : all) {
      SCOPED_TRACE(testing::Message() << p.name << ", " << c.name);
      const std::vector<uint8_t> changed = apply(c, px, p.w, p.h);
      rwr_map F{1, 0, 0, 1}, G{1, 0, 0, 1};
      int matches = -1;
      const int r = rwr_register(&F, &G, &matches, changed.data(), p.w, p.h, p.w, 1.0f);
      if (p.template_shows)
        EXPECT_EQ(RWM_OK, r) << matches << " matches";
      else
        EXPECT_TRUE(r == RWM_OK || r == RWR_NO_MAP) << r;
      if (r != RWM_OK) continue;
      EXPECT_TRUE(undoes(F, c.A)) << matches << " matches";
      for (const change& other : all) {
        double apart = 0;
        for (int i = 0; i < 4; ++i) apart = std::max(apart, std::fabs(other.A[i] - c.A[i]));
        if (apart > 0.05) {
          EXPECT_FALSE(undoes(F, other.A)) << "also undoes " << other.name;
        }
      }
      EXPECT_NEAR(1.0, G.m00 * F.m00 + G.m01 * F.m10, 1e-4);
      EXPECT_NEAR(0.0, G.m00 * F.m01 + G.m01 * F.m11, 1e-4);
    }
  }
}

// The coarse search's best map undoes the change on smooth marked
// pictures (whose spectrum hides the template's isolated peaks from
// registration), whether it measures the block spectrum itself or takes
// registration's; both give the same maps bit for bit, and a taken
// spectrum is released.
TEST(RwmRegistration, BestCoarseMapUndoesTheChangeWithTheSpectrumSharedOrNot) {
  struct row {
    int w, h;
    unsigned seed;
    change c;
  };
  const row rows[] = {{600, 500, 12, turn_scale("turn 12", 12, 1)},
                      {640, 600, 5, turn_scale("scale 0.7", 0, 0.7)},
                      {640, 600, 5, turn_scale("turn -20", -20, 1)},
                      {600, 500, 12, turn_scale("turn 12 scale 0.8 shift 21, 45", 12, 0.8, 21, 45)},
                      {600, 500, 12, turn_scale("scale 1.3", 0, 1.3)}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << " seed " << r.seed << ", " << r.c.name);
    const std::vector<uint8_t> changed =
        apply(r.c, marked_picture(rwt::make_smooth_image(r.w, r.h, 1, r.seed), r.w, r.h), r.w, r.h);
    rwr_map cf[2][3], cg[2][3];
    int nc[2];
    for (int shared = 0; shared < 2; ++shared) {
      rwr_spectrum sp;
      rwr_map F{1, 0, 0, 1}, G{1, 0, 0, 1};
      int matches = 0;
      rwr_register(&F, &G, &matches, changed.data(), r.w, r.h, r.w, 1.0f, shared ? &sp : nullptr);
      EXPECT_EQ(shared ? (r.w >= 512 && r.h >= 512 ? 512 : 256) : 0, sp.n);
      nc[shared] =
          rwr_coarse(cf[shared], cg[shared], 3, changed.data(), r.w, r.h, r.w, shared ? &sp : nullptr);
      EXPECT_EQ(0, sp.n);
      EXPECT_EQ(nullptr, sp.a.p);
    }
    ASSERT_GE(nc[0], 1);
    EXPECT_TRUE(undoes(cf[0][0], r.c.A));
    ASSERT_EQ(nc[0], nc[1]);
    EXPECT_EQ(0, std::memcmp(cf[0], cf[1], sizeof(rwr_map) * size_t(nc[0])));
    EXPECT_EQ(0, std::memcmp(cg[0], cg[1], sizeof(rwr_map) * size_t(nc[0])));
  }
}

// On unmarked pictures registration gives no map: whatever few peaks a
// map matches, the template does not stand out under it. Nor does any map
// the detector tries decode a label: it searches under registration's map
// (none here), the identity, the orientations and the coarse search's
// maps, and finds no label under either of two owner keys.
TEST(RwmRegistration, UnmarkedPictureGivesNoMapAndNothingDecodes) {
  struct row {
    const char* name;
    int w, h;
    std::vector<uint8_t> px;
  };
  const row rows[] = {{"textured", 720, 560, rwt::make_image(720, 560, 1, 21)},
                      {"smooth seed 112", 600, 500, rwt::make_smooth_image(600, 500, 1, 112)},
                      {"smooth seed 12", 600, 500, rwt::make_smooth_image(600, 500, 1, 12)},
                      {"smooth seed 5", 640, 600, rwt::make_smooth_image(640, 600, 1, 5)},
                      {"smooth seed 7", 300, 420, rwt::make_smooth_image(300, 420, 1, 7)}};
  const uint8_t other_key[8] = {0x5A, 0x17, 0xC0, 0xFF, 0xEE, 0x00, 0x00, 0x42};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    rwr_map F{1, 0, 0, 1}, G{1, 0, 0, 1};
    int matches = 0;
    const int reg = rwr_register(&F, &G, &matches, r.px.data(), r.w, r.h, r.w, 1.0f);
    EXPECT_TRUE(reg == RWR_NO_MAP || reg == RWM_OK) << reg;
    EXPECT_EQ(RWR_NO_MAP, reg) << matches << " matches, map " << F.m00 << ", " << F.m01 << ", " << F.m10
                               << ", " << F.m11;
    for (const uint8_t* key : {rwt::KEY_A, other_key}) {
      uint8_t label[2];
      EXPECT_EQ(RWM_NOT_FOUND, rwd_detect_keyed(r.px.data(), 1, r.w, r.h, 0, key, label, 0));
    }
  }
}

TEST(RwmRegistration, RefusesWithoutScaleAndWithoutTemplate) {
  std::vector<uint8_t> img = rwt::make_image(300, 300, 1, 11);
  rwr_map F{1, 0, 0, 1}, G{1, 0, 0, 1};
  int matches = 0;
  EXPECT_EQ(1, rwr_register(&F, &G, &matches, img.data(), 300, 300, 300, 0.0f));
  EXPECT_EQ(1, rwr_register(&F, &G, &matches, img.data(), 300, 300, 300, -1.0f));
  // a flat image filling whole blocks has no peaks at all: no map, records untouched
  std::vector<uint8_t> flat(512 * 512, 90);
  EXPECT_EQ(1, rwr_register(&F, &G, &matches, flat.data(), 512, 512, 512, 1.0f));
  EXPECT_EQ(0, matches);
  EXPECT_EQ(1.0f, F.m00);
  EXPECT_EQ(0.0f, F.m01);
  EXPECT_EQ(1.0f, G.m11);
  rwr_map sing{1, 2, 2, 4}, out{7, 7, 7, 7};
  EXPECT_EQ(102, rwr_invert(&out, &sing));
  EXPECT_EQ(7.0f, out.m00);
}

TEST(RwmEmbedCore, RefusesSizesPointersAndLayoutsWithoutTouchingPixels) {
  uint8_t seed[16] = {1, 2, 3};
  uint8_t label[2] = {0x12, 0x34};
  struct row {
    int w, h, layout, expect;
  };
  const row rows[] = {
      {255, 256, 0, 107}, {256, 255, 0, 107}, {5000, 256, 0, 107}, {256, 5000, 0, 107}, {256, 256, 2, 106}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << " layout " << r.layout);
    std::vector<uint8_t> px = rwt::make_image(r.w, r.h, 1, 4);
    std::vector<uint8_t> before = px;
    EXPECT_EQ(r.expect, rwe_embed(px.data(), 1, r.w, r.h, r.layout, seed, label, 0x28, 1.0));
    EXPECT_EQ(before, px);
    uint8_t out[2];
    EXPECT_EQ(r.expect, rwd_detect(px.data(), 1, r.w, r.h, r.layout, seed, out, 8));
  }
  std::vector<uint8_t> px(256 * 256, 9);
  EXPECT_EQ(513, rwe_embed(px.data(), 1, 256, 256, 0, nullptr, label, 0x28, 1.0));
  EXPECT_EQ(513, rwe_embed(px.data(), 1, 256, 256, 0, seed, nullptr, 0x28, 1.0));
  EXPECT_EQ(513, rwe_embed(nullptr, 1, 256, 256, 0, seed, label, 0x28, 1.0));
  EXPECT_EQ(513, rwd_detect(px.data(), 1, 256, 256, 0, seed, nullptr, 8));
}

TEST(RwmEmbedCore, FlatImageHidesNothingAndIsReportedWeak) {
  uint8_t seed[16] = {4, 5, 6};
  uint8_t label[2] = {0, 1};
  for (uint8_t level : {uint8_t(0), uint8_t(128), uint8_t(255)}) {
    SCOPED_TRACE(int(level));
    std::vector<uint8_t> px(256 * 300, level);
    EXPECT_EQ(554, rwe_embed(px.data(), 1, 300, 256, 0, seed, label, 0x28, 1.0));
    for (uint8_t p : px) ASSERT_EQ(level, p);
  }
}

TEST(RwmEmbedCore, TexturedImageChangesLittleAndReadsBack) {
  uint8_t seed[16] = {0xAB, 0xCD};
  uint8_t label[2] = {0xBE, 0xEF};
  std::vector<uint8_t> px = rwt::make_image(320, 288, 3, 21);
  std::vector<uint8_t> orig = px;
  int r = rwe_embed(px.data(), 3, 320, 288, 1, seed, label, 0x28, 1.0);
  EXPECT_EQ(0, r);
  double se = 0;
  for (size_t i = 0; i < px.size(); ++i) se += (double(px[i]) - orig[i]) * (double(px[i]) - orig[i]);
  double psnr = 10 * std::log10(255.0 * 255.0 / (se / double(px.size())));
  EXPECT_GT(psnr, 35.0);
  uint8_t out[2] = {0, 0};
  EXPECT_EQ(551, rwd_detect(px.data(), 3, 320, 288, 1, seed, out, 8));
  EXPECT_EQ(0xBE, out[0]);
  EXPECT_EQ(0xEF, out[1]);
}

}  // namespace
