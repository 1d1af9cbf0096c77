// Helpers shared by the engine's tests: images made from a formula and raw
// BMP files assembled byte by byte.
#pragma once

#include "rwm.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace rwt {

// Owner key used by most tests.
inline constexpr uint8_t KEY_A[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

// A 16-bit label field holding n.
inline std::vector<uint8_t> label_field(unsigned n)
{
    std::vector<uint8_t> f(2, 0);
    rwm_put_bits(f.data(), n, 16);
    return f;
}

// A smooth, textured test picture: a few sinusoids, a ramp and some noise,
// different for every seed. planes 1 (grey) or 3 (red, green, blue).
inline std::vector<uint8_t> make_image(int w, int h, int planes, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> U(0, 1);
    double fx[4], fy[4], ph[4], amp[4];
    for (int i = 0; i < 4; ++i) {
        fx[i] = (U(rng) - 0.5) * 0.15;
        fy[i] = (U(rng) - 0.5) * 0.15;
        ph[i] = U(rng) * 6.28;
        amp[i] = 10 + 30 * U(rng);
    }
    std::normal_distribution<double> noise(0, 6);
    std::vector<uint8_t> px(size_t(w) * h * planes);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 128 + 40.0 * (x - w / 2) / w;
            for (int i = 0; i < 4; ++i) v += amp[i] * std::sin(fx[i] * x + fy[i] * y + ph[i]);
            for (int c = 0; c < planes; ++c) {
                double cv = v + noise(rng) + (planes == 3 ? 25.0 * (c - 1) * std::sin(0.01 * (x + c * y)) : 0);
                px[(size_t(y) * w + x) * planes + c] = uint8_t(std::lround(std::fmin(255, std::fmax(0, cv))));
            }
        }
    return px;
}

inline void le16(std::vector<uint8_t>& v, unsigned x) { v.push_back(uint8_t(x)); v.push_back(uint8_t(x >> 8)); }
inline void le32(std::vector<uint8_t>& v, uint32_t x) { for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i))); }

// A BMP file of any depth from palette indices (1, 4, 8 bits) or bottom-up
// raw rows; 'palette' holds (blue, green, red, 0) entries.
inline std::vector<uint8_t> bmp_file(int w, int h, int bpp, const std::vector<uint8_t>& palette,
                                     const std::vector<uint8_t>& pixels /* top-down, 1 byte per index or 3/4 per pixel */,
                                     uint32_t compression = 0, uint32_t colours_used = 0)
{
    size_t stride = ((size_t(w) * bpp + 31) / 32) * 4;
    uint32_t offset = 54 + uint32_t(palette.size());
    std::vector<uint8_t> f;
    f.push_back('B');
    f.push_back('M');
    le32(f, uint32_t(offset + stride * h));
    le32(f, 0);
    le32(f, offset);
    le32(f, 40);
    le32(f, uint32_t(w));
    le32(f, uint32_t(h));
    le16(f, 1);
    le16(f, unsigned(bpp));
    le32(f, compression);
    le32(f, 0);
    le32(f, 2835);
    le32(f, 2835);
    le32(f, colours_used);
    le32(f, 0);
    f.insert(f.end(), palette.begin(), palette.end());
    for (int y = h - 1; y >= 0; --y) {
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < w; ++x) {
            size_t i = size_t(y) * w + x;
            switch (bpp) {
            case 1: row[x / 8] |= uint8_t((pixels[i] & 1) << (7 - x % 8)); break;
            case 4: row[x / 2] |= uint8_t((pixels[i] & 15) << (x % 2 ? 0 : 4)); break;
            case 8: row[x] = pixels[i]; break;
            case 24: for (int c = 0; c < 3; ++c) row[3 * x + c] = pixels[i * 3 + c]; break;
            case 32: for (int c = 0; c < 4; ++c) row[4 * x + c] = pixels[i * 4 + c]; break;
            }
        }
        f.insert(f.end(), row.begin(), row.end());
    }
    return f;
}

inline bool write_file(const std::string& path, const std::vector<uint8_t>& data)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

inline std::vector<uint8_t> read_file(const std::string& path)
{
    std::vector<uint8_t> d;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return d;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) d.insert(d.end(), buf, buf + n);
    std::fclose(f);
    return d;
}

// A fresh private folder for one test's files.
inline std::string temp_dir()
{
    char tmpl[] = "/tmp/rwm_test_XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d ? std::string(d) : std::string("/tmp");
}

// Bicubic-free resampling for tests: nearest-neighbour image under the
// spatial map x_out = A x_in about the image centre (output same size).
inline std::vector<uint8_t> warp(const std::vector<uint8_t>& src, int w, int h, int planes, double a00, double a01,
                                 double a10, double a11, int ow, int oh)
{
    double det = a00 * a11 - a01 * a10;
    double i00 = a11 / det, i01 = -a01 / det, i10 = -a10 / det, i11 = a00 / det;
    std::vector<uint8_t> out(size_t(ow) * oh * planes, 128);
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            double X = x - ow / 2.0 + 0.5, Y = y - oh / 2.0 + 0.5;
            double sx = i00 * X + i01 * Y + w / 2.0 - 0.5, sy = i10 * X + i11 * Y + h / 2.0 - 0.5;
            // bilinear
            int ix = int(std::floor(sx)), iy = int(std::floor(sy));
            double fx = sx - ix, fy = sy - iy;
            if (ix < 0 || iy < 0 || ix + 1 >= w || iy + 1 >= h) continue;
            for (int c = 0; c < planes; ++c) {
                auto at = [&](int yy, int xx) { return double(src[(size_t(yy) * w + xx) * planes + c]); };
                double v = (1 - fy) * ((1 - fx) * at(iy, ix) + fx * at(iy, ix + 1)) +
                           fy * ((1 - fx) * at(iy + 1, ix) + fx * at(iy + 1, ix + 1));
                out[(size_t(y) * ow + x) * planes + c] = uint8_t(std::lround(v));
            }
        }
    return out;
}

}  // namespace rwt
