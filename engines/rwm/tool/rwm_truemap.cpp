// Diagnostic harness of the invisible-watermark detector (see rwm_truemap.h).
// The measurement of the code bits follows the detect core step by step
// (tiles cut along the estimate's rows and columns, per-tile normalised
// correlation, slot vote, erasure retry) so that what it reads under the
// true map is what the detector would read there.
#include "rwm_truemap.h"

#include "rws_fft.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using bit_stats = rwd_bit_stats;

bool decode_word(uint8_t word[RWM_CODE_N], const uint8_t whiten[RWM_CODE_N], unsigned* label) {
  for (int i = 0; i < RWM_CODE_CARRIED; ++i) word[i] ^= whiten[i];
  for (int i = RWM_CODE_CARRIED; i < RWM_CODE_N; ++i) word[i] = whiten[i];
  int corrected = 0;
  if (!rwb_decode(rwb_decode_args{word, &corrected, RWM_CODE_T, RWM_CODE_M})) return false;
  bool any = false;
  for (int i = 0; i < RWM_CODE_K; ++i) any = any || word[i];
  if (!any) return false;
  uint8_t lab[2] = {0, 0};
  for (int i = 0; i < RWM_LABEL_BITS; ++i)
    if (word[i] & 1u) lab[i / 8] |= uint8_t(0x80u >> (i % 8));
  rwk_unscramble(lab);
  *label = unsigned(lab[0]) << 8 | lab[1];
  return true;
}

// Hard decisions, their distance from the true carried bits, and the
// detector's decoding (erasures decided 0, then 1).
rwtm_bits decide(const bit_stats& st, const rwc_layout* lay, const uint8_t code[RWM_CODE_N]) {
  rwtm_bits out;
  uint8_t word[RWM_CODE_N] = {}, filled[RWM_CODE_N] = {};
  for (int j = 0; j < RWM_CODE_CARRIED; ++j) {
    bool erased = st.n[j] <= 0 || st.Z[j] == 0;
    word[j] = (st.n[j] > 0 && st.Z[j] > 0) ? 1 : 0;
    filled[j] = erased ? 1 : word[j];
    if (erased)
      ++out.erasures;
    else if (word[j] != code[j])
      ++out.errors;
  }
  out.decoded = decode_word(word, lay->whiten, &out.label);
  if (!out.decoded && out.erasures) out.decoded = decode_word(filled, lay->whiten, &out.label);
  return out;
}

void fold_plane(float* fold, const rw_plane& p) {
  std::vector<double> acc(128 * 128);
  for (int y = 0; y < p.rows; ++y) {
    const float* row = p.row(y);
    double* arow = acc.data() + (y & 127) * 128;
    for (int x = 0; x < p.cols; ++x) arow[x & 127] += row[x];
  }
  int rc[128] = {0}, cc[128] = {0};
  for (int y = 0; y < p.rows; ++y) ++rc[y & 127];
  for (int x = 0; x < p.cols; ++x) ++cc[x & 127];
  for (int r = 0; r < 128; ++r)
    for (int c = 0; c < 128; ++c) {
      int n = rc[r] * cc[c];
      fold[r * 128 + c] = n ? float(acc[r * 128 + c] / n) : 0.0f;
    }
}

// The detector's bounding box of a picture under F: its top-left corner.
void box_origin(const rwr_map& F, int width, int height, double* min_x, double* min_y) {
  const double W = width, H = height;
  const double cx[4] = {0, W, 0, W}, cy[4] = {0, 0, H, H};
  *min_x = *min_y = 0;
  for (int i = 0; i < 4; ++i) {
    *min_x = std::fmin(*min_x, std::floor(double(F.m00) * cx[i] + double(F.m01) * cy[i]));
    *min_y = std::fmin(*min_y, std::floor(double(F.m10) * cx[i] + double(F.m11) * cy[i]));
  }
}

float map_error(const rwr_map& a, const rwr_map& b) {
  return std::fabs(a.m00 - b.m00) + std::fabs(a.m01 - b.m01) + std::fabs(a.m10 - b.m10) +
         std::fabs(a.m11 - b.m11);
}

// Circular distance of two positions modulo 128.
double circ(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 128.0);
  return std::min(d, 128.0 - d);
}

struct context {
  const uint8_t* grey;
  int width, height;
  const rwc_layout* lay;
  uint8_t code[RWM_CODE_N];
  bool truth_known = false;
  double ty = 0, tx = 0;  // true origin (row, column) in the plane, with fractions
  int set = 0, sign = 1;
};

// One search under F as the detector runs it; best_errors over every
// measurement; true_estimate when the translation is known.
std::string search(rwtm_search* out, const context& cx, const rwr_map& F) {
  out->F = F;
  rwr_map G;
  if (rwr_invert(&G, &F) != RWM_OK) return {};
  rw_plane plane;
  int r = rwd_resample_grey(&plane, cx.grey, cx.width, cx.height, F, G, 0, 0, false);
  if (r == RWM_NOT_FOUND) return {};
  if (r != RWM_OK) return "working memory unavailable";
  std::vector<float> fold(128 * 128);
  fold_plane(fold.data(), plane);
  rws_estimate_out alt[RWS_MAX_ALTERNATES];
  int nalt = rws_estimate_alternates(alt, 3, fold.data(), 128, cx.lay->set[0].sync, cx.lay->set[1].sync);
  if (nalt < 0) return "working memory unavailable";
  for (int e = 0; e < nalt; ++e) {
    const rws_estimate_out& est = alt[e];
    if (cx.truth_known && out->true_estimate < 0 && est.set == cx.set && est.sign == cx.sign &&
        circ(est.row + est.row_frac, cx.ty) < 0.5 && circ(est.col + est.col_frac, cx.tx) < 0.5)
      out->true_estimate = e;
    const rwc_set* set = &cx.lay->set[est.set];
    bit_stats st, vt;
    rwtm_bits m[5];
    rwd_accumulate(&st, &vt, fold.data(), 128, 128, 128, est.row, est.col, est.sign, set);
    m[0] = decide(st, cx.lay, cx.code);
    rwd_accumulate(&st, &vt, plane.data, plane.cols, plane.rows, plane.cols, est.row, est.col, est.sign, set);
    m[1] = decide(st, cx.lay, cx.code);
    m[2] = decide(vt, cx.lay, cx.code);
    rw_plane sub;
    if (rwd_resample_grey(&sub, cx.grey, cx.width, cx.height, F, G, est.row_frac, est.col_frac, false) !=
        RWM_OK)
      return "working memory unavailable";
    rwd_accumulate(&st, &vt, sub.data, sub.cols, sub.rows, sub.cols, est.row, est.col, est.sign, set);
    m[3] = decide(st, cx.lay, cx.code);
    m[4] = decide(vt, cx.lay, cx.code);
    for (const rwtm_bits& b : m) {
      out->best_errors = std::min(out->best_errors, b.errors + b.erasures / 2);
      if (b.decoded && !out->decoded) {
        out->decoded = true;
        out->label = b.label;
        out->estimate = e;
      }
    }
    if (out->decoded) break;
  }
  return {};
}

// Block magnitude spectrum of the picture (blocks of n from the top-left
// corner, zero beyond the picture), divided by its 9 x 9 local mean (capped
// at 8) and taken under a maximum filter: the coarse registration's ratio.
struct ratio_spectrum {
  int n = 0;
  std::vector<float> zmax;  // rows 0..n/2-1, columns u + n/2
  std::vector<float> z;     // the ratio itself
  float at(int v, int u) const { return zmax[size_t(v) * n + size_t(u + n / 2)]; }
};

std::string spectrum_ratio(ratio_spectrum* rs, const uint8_t* grey, int width, int height) {
  const int n = (width >= 512 && height >= 512) ? 512 : 256, H = n / 2;
  rs->n = n;
  std::vector<float> acc(size_t(H) * n), re(size_t(n) * n), im(size_t(n) * n);
  for (int by = 0; by < height; by += n)
    for (int bx = 0; bx < width; bx += n) {
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
          int iy = by + y, ix = bx + x;
          re[size_t(y) * n + x] = (iy < height && ix < width) ? float(grey[size_t(iy) * width + ix]) : 0.0f;
          im[size_t(y) * n + x] = 0;
        }
      if (rws_fft2d(n, n, 0, re.data(), im.data())) return "spectrum transform refused";
      for (int v = 0; v < H; ++v)
        for (int u = -H; u < H; ++u) {
          size_t idx = size_t(v) * n + size_t((u + n) % n);
          acc[size_t(v) * n + size_t(u + H)] += std::sqrt(re[idx] * re[idx] + im[idx] * im[idx]);
        }
    }
  std::vector<float> z(acc.size());
  for (int v = 0; v < H; ++v)
    for (int u = 0; u < n; ++u) {
      double s = 0;
      int cnt = 0;
      for (int dv = -4; dv <= 4; ++dv)
        for (int du = -4; du <= 4; ++du) {
          int vv = v + dv, uu = u + du;
          if (vv < 0 || vv >= H || uu < 0 || uu >= n) continue;
          s += acc[size_t(vv) * n + uu];
          ++cnt;
        }
      double mean = s / cnt;
      z[size_t(v) * n + u] = mean > 0 ? std::min(8.0f, float(acc[size_t(v) * n + u] / mean)) : 0.0f;
    }
  rs->zmax.assign(z.size(), 0.0f);
  const int r = n / 256;
  for (int v = 0; v < H; ++v)
    for (int u = 0; u < n; ++u) {
      float m = 0;
      for (int dv = -r; dv <= r; ++dv)
        for (int du = -r; du <= r; ++du) {
          int vv = v + dv, uu = u + du;
          if (vv < 0 || vv >= H || uu < 0 || uu >= n) continue;
          m = std::max(m, z[size_t(vv) * n + uu]);
        }
      rs->zmax[size_t(v) * n + u] = m;
    }
  rs->z = std::move(z);
  return {};
}

// Template score under F (the changed picture to the marked one): the
// template frequency t of the marked picture lies at F^T t in the changed
// one. Mean ratio over the points inside the spectrum, their count, and
// how many stand at 3 or more.
float template_score(const ratio_spectrum& rs, const rwr_map& F, int* points, int* peaks) {
  const float s = float(rs.n) / 128.0f, lim = float(rs.n / 2 - 3);
  float sum = 0;
  *points = *peaks = 0;
  for (int t = 0; t < 54; ++t) {
    const float t0 = rwr_template_points[t][0], t1 = rwr_template_points[t][1];
    float x = s * (F.m00 * t0 + F.m10 * t1), y = s * (F.m01 * t0 + F.m11 * t1);
    if (y < 0) {
      x = -x;
      y = -y;
    }
    if (!(y < lim && x > -lim && x < lim)) continue;
    float z = rs.at(int(y + 0.5f), int(std::floor(x + 0.5f)));
    sum += z;
    ++*points;
    if (z >= 3.0f) ++*peaks;
  }
  return *points ? sum / float(*points) : 0.0f;
}

// The mark repeats every 128 pixels along both axes of the marked
// picture, so the autocorrelation of the changed picture's fine detail
// (picture less its 5 x 5 mean) peaks at the lags A (128, 0) and
// A (0, 128), A the change (F's inverse). Gives those two peaks and the
// strongest lag elsewhere (outside 12 lags of the origin and of the two),
// each over the spread of the autocorrelation, as z values.
std::string lattice_peaks(float z[3], const uint8_t* grey, int width, int height, const rwr_map& F) {
  rwr_map A;
  if (rwr_invert(&A, &F) != RWM_OK) return "the map is singular";
  const int n = (width >= 512 && height >= 512) ? 512 : 256;
  std::vector<float> hp(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int s = 0, c = 0;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          int yy = y + dy, xx = x + dx;
          if (yy < 0 || yy >= height || xx < 0 || xx >= width) continue;
          s += grey[size_t(yy) * width + xx];
          ++c;
        }
      hp[size_t(y) * width + x] = float(grey[size_t(y) * width + x]) - float(s) / float(c);
    }
  std::vector<float> power(size_t(n) * n), re(size_t(n) * n), im(size_t(n) * n);
  for (int by = 0; by < height; by += n)
    for (int bx = 0; bx < width; bx += n) {
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
          int iy = by + y, ix = bx + x;
          re[size_t(y) * n + x] = (iy < height && ix < width) ? hp[size_t(iy) * width + ix] : 0.0f;
          im[size_t(y) * n + x] = 0;
        }
      if (rws_fft2d(n, n, 0, re.data(), im.data())) return "spectrum transform refused";
      for (size_t i = 0; i < power.size(); ++i) power[i] += re[i] * re[i] + im[i] * im[i];
    }
  std::fill(im.begin(), im.end(), 0.0f);
  if (rws_fft2d(n, n, 1, power.data(), im.data())) return "spectrum transform refused";
  auto ac = [&](int ly, int lx) { return power[size_t((ly % n + n) % n) * n + size_t((lx % n + n) % n)]; };
  // lags of the tile lattice under the change: (x, y) = A (128, 0), A (0, 128)
  const float lag[2][2] = {{128 * A.m10, 128 * A.m00}, {128 * A.m11, 128 * A.m01}};
  double s1 = 0, s2 = 0;
  long cnt = 0;
  float other = 0;
  for (int ly = -n / 2 + 1; ly < n / 2; ++ly)
    for (int lx = -n / 2 + 1; lx < n / 2; ++lx) {
      if (ly * ly + lx * lx < 144) continue;
      bool near = false;
      for (const auto& l : lag)
        for (int sg = -1; sg <= 1; sg += 2) {
          float dy = ly - sg * l[0], dx = lx - sg * l[1];
          near = near || dy * dy + dx * dx < 144;
        }
      const float v = ac(ly, lx);
      s1 += v;
      s2 += double(v) * v;
      ++cnt;
      if (!near) other = std::max(other, v);
    }
  const double mean = s1 / double(cnt), sd = std::sqrt(std::max(1e-12, s2 / double(cnt) - mean * mean));
  for (int k = 0; k < 2; ++k) {
    const int ly = int(std::lround(lag[k][0])), lx = int(std::lround(lag[k][1]));
    float best = -1e30f;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) best = std::max(best, ac(ly + dy, lx + dx));
    z[k] = float((best - mean) / sd);
  }
  z[2] = float((other - mean) / sd);
  return {};
}

// Normalised correlation of plane[p + k] with marked[p] over every step-th
// pixel of the marked picture's interior that the plane covers.
float correlate(const rw_plane& plane, const uint8_t* marked, int mw, int mh, int ky, int kx, int step) {
  double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  long n = 0;
  for (int y = 8; y < mh - 8; y += step) {
    int py = y + ky;
    if (py < 0 || py >= plane.rows) continue;
    const float* prow = plane.row(py);
    for (int x = 8; x < mw - 8; x += step) {
      int px = x + kx;
      if (px < 0 || px >= plane.cols) continue;
      double a = prow[px], b = marked[size_t(y) * mw + x];
      sa += a;
      sb += b;
      saa += a * a;
      sbb += b * b;
      sab += a * b;
      ++n;
    }
  }
  if (n < 1000) return -1;
  double cov = sab - sa * sb / n, va = saa - sa * sa / n, vb = sbb - sb * sb / n;
  return va > 0 && vb > 0 ? float(cov / std::sqrt(va * vb)) : -1;
}

// Where the marked picture lies in the changed picture resampled under F:
// plane(X + d) holds marked(X - o) for the offset o found here (whole
// pixels from the picture's correlation around the centres' guess, then
// fractions by resampling at sub-pixel shifts).
std::string align(double* oy, double* ox, float* corr, const uint8_t* marked, int mw, int mh,
                  const uint8_t* changed, int cw, int ch, const rwr_map& F) {
  rwr_map G;
  if (rwr_invert(&G, &F) != RWM_OK) return "the map is singular";
  double min_x, min_y;
  box_origin(F, cw, ch, &min_x, &min_y);
  // the centre of the changed picture shows the marked picture's centre
  const double ccx = (cw - 1) / 2.0, ccy = (ch - 1) / 2.0;
  const double gx = F.m00 * ccx + F.m01 * ccy - (mw - 1) / 2.0 - min_x;
  const double gy = F.m10 * ccx + F.m11 * ccy - (mh - 1) / 2.0 - min_y;
  rw_plane plane;
  if (rwd_resample_grey(&plane, changed, cw, ch, F, G, 0, 0, false) != RWM_OK)
    return "the map's box is out of range";
  int by = int(std::lround(gy)), bx = int(std::lround(gx));
  float best = -2;
  int ky = by, kx = bx;
  for (int step : {4, 1}) {
    const int reach = step == 4 ? 48 : 4;
    const int cy = ky, cx = kx;
    for (int dy = -reach; dy <= reach; dy += step)
      for (int dx = -reach; dx <= reach; dx += step) {
        float c = correlate(plane, marked, mw, mh, cy + dy, cx + dx, 3);
        if (c > best) {
          best = c;
          ky = cy + dy;
          kx = cx + dx;
        }
      }
  }
  // fractions: quarters, then eighths around the best
  double fy = 0, fx = 0;
  for (double step : {0.25, 0.125}) {
    const double cy = fy, cx = fx;
    for (int iy = -2; iy <= 2; ++iy)
      for (int ix = -2; ix <= 2; ++ix) {
        if (step < 0.25 && (std::abs(iy) > 1 || std::abs(ix) > 1)) continue;
        double dy = cy + iy * step, dx = cx + ix * step;
        if (dy == 0 && dx == 0 && step < 0.25) continue;
        rw_plane sub;
        if (rwd_resample_grey(&sub, changed, cw, ch, F, G, float(dy), float(dx), false) != RWM_OK)
          return "working memory unavailable";
        float c = correlate(sub, marked, mw, mh, ky, kx, 2);
        if (c > best) {
          best = c;
          fy = dy;
          fx = dx;
        }
      }
  }
  *oy = ky + fy;
  *ox = kx + fx;
  *corr = best;
  return {};
}

}  // namespace

std::string rwtm_luminance(const uint8_t* pixels, int planes, int width, int height, uint8_t* grey) {
  if (planes != 1 && planes != 3) return "not 1 or 3 planes";
  const size_t n = size_t(width) * height;
  for (size_t i = 0; i < n; ++i) {
    if (planes == 1) {
      grey[i] = pixels[i];
    } else {
      const uint8_t* p = pixels + 3 * i;
      grey[i] = uint8_t(int(0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2] + 0.5f));
    }
  }
  return {};
}

std::string rwtm_run(rwtm_report* rep, const uint8_t* marked, int mw, int mh, const uint8_t* changed, int cw,
                     int ch, const uint8_t* changed_pixels, int changed_planes, const rwr_map& F,
                     const uint8_t key[8], unsigned label) {
  *rep = rwtm_report{};
  uint8_t seed[16];
  rwk_make_seed(seed, key);
  std::vector<rwc_layout> layv(1);
  rwc_build_layouts(layv.data(), seed);
  context cx{};
  cx.lay = layv.data();

  // the true code word as the embedder writes it
  uint8_t lab[2] = {0, 0};
  rwm_put_bits(lab, label, 16);
  rwk_scramble(2, lab);
  std::memset(cx.code, 0, sizeof cx.code);
  for (int i = 0; i < RWM_LABEL_BITS; ++i) cx.code[i] = (lab[i / 8] >> (7 - i % 8)) & 1u;
  for (int i = 0; i < RWM_CODE_K - RWM_LABEL_BITS; ++i)
    cx.code[RWM_LABEL_BITS + i] = cx.lay->whiten[RWM_CODE_CARRIED + i];
  rwb_code bc;
  int t = RWM_CODE_T;
  if (!rwb_encode(cx.code, &bc, &t, RWM_CODE_M)) return "code refused";
  for (int i = 0; i < RWM_CODE_CARRIED; ++i) cx.code[i] ^= cx.lay->whiten[i];

  // the mark's own origin, set and sign: the estimate of the marked
  // picture that decodes to the label
  {
    rw_plane plane;
    const rwr_map I{1, 0, 0, 1};
    if (rwd_resample_grey(&plane, marked, mw, mh, I, I, 0, 0, false) != RWM_OK)
      return "marked picture unreadable";
    std::vector<float> fold(128 * 128);
    fold_plane(fold.data(), plane);
    rws_estimate_out alt[RWS_MAX_ALTERNATES];
    int nalt = rws_estimate_alternates(alt, 3, fold.data(), 128, cx.lay->set[0].sync, cx.lay->set[1].sync);
    bool found = false;
    for (int e = 0; e < nalt && !found; ++e) {
      bit_stats st, vt;
      rwd_accumulate(&st, &vt, plane.data, plane.cols, plane.rows, plane.cols, alt[e].row, alt[e].col,
                     alt[e].sign, &cx.lay->set[alt[e].set]);
      rwtm_bits b = decide(st, cx.lay, cx.code);
      if (b.decoded && b.label == label) {
        found = true;
        cx.set = alt[e].set;
        cx.sign = alt[e].sign;
        // the embedder writes at whole pixels
        cx.ty = alt[e].row;
        cx.tx = alt[e].col;
      }
    }
    if (!found) return "the marked picture does not read as the label under this key";
  }
  const double mark_row = cx.ty, mark_col = cx.tx;

  // (a) template peaks
  ratio_spectrum rs;
  std::string err = spectrum_ratio(&rs, changed, cw, ch);
  if (!err.empty()) return err;
  rep->template_score = template_score(rs, F, &rep->template_points, &rep->template_peaks);
  for (float turn : {0.21f, -0.33f, 0.47f}) {
    for (float scale : {0.83f, 1.19f}) {
      const float c = std::cos(turn) * scale, s = std::sin(turn) * scale;
      rwr_map off{c * F.m00 - s * F.m10, c * F.m01 - s * F.m11, s * F.m00 + c * F.m10, s * F.m01 + c * F.m11};
      int p, k;
      float sc = template_score(rs, off, &p, &k);
      rep->template_off = std::max(rep->template_off, sc);
      rep->template_off_peaks = std::max(rep->template_off_peaks, k);
    }
  }

  err = lattice_peaks(rep->lattice, changed, cw, ch, F);
  if (!err.empty()) return err;

  // true translation under the true map
  double oy = 0, ox = 0;
  err = align(&oy, &ox, &rep->align_corr, marked, mw, mh, changed, cw, ch, F);
  if (!err.empty()) return err;
  cx.ty = std::fmod(mark_row + oy + 1280.0, 128.0);
  cx.tx = std::fmod(mark_col + ox + 1280.0, 128.0);
  cx.truth_known = true;
  rep->origin_y = cx.ty;
  rep->origin_x = cx.tx;
  rep->set = cx.set;
  rep->sign = cx.sign;

  cx.grey = changed;
  cx.width = cw;
  cx.height = ch;

  // (b) registration's map and the coarse search's maps
  rwr_map RF{1, 0, 0, 1}, RG{1, 0, 0, 1};
  rep->reg_result = rwr_register(&RF, &RG, &rep->reg_matches, changed, cw, ch, cw, 1.0f);
  if (rep->reg_result == RWM_ERR_NOMEM) return "working memory unavailable";
  if (rep->reg_result != RWM_OK) RF = rwr_map{1, 0, 0, 1};
  err = search(&rep->reg, cx, RF);
  if (!err.empty()) return err;
  rep->reg.map_error = map_error(RF, F);
  rwr_map cf[3], cg[3];
  rep->coarse_count = rwr_coarse(cf, cg, 3, changed, cw, ch, cw);
  if (rep->coarse_count < 0) return "working memory unavailable";
  for (int i = 0; i < rep->coarse_count; ++i) {
    err = search(&rep->coarse[i], cx, cf[i]);
    if (!err.empty()) return err;
    rep->coarse[i].map_error = map_error(cf[i], F);
    int p, k;
    rep->coarse_scores[i] = template_score(rs, cf[i], &p, &k);
    const rwr_map fm = rwr_fine_map(rs.z.data(), rs.n, cf[i]);
    err = search(&rep->fine[i], cx, fm);
    if (!err.empty()) return err;
    rep->fine[i].map_error = map_error(fm, F);
  }

  // (c) the true map with the detector's estimates
  err = search(&rep->truth_estimated, cx, F);
  if (!err.empty()) return err;

  // (d) true map and true translation
  {
    rwr_map G;
    if (rwr_invert(&G, &F) != RWM_OK) return "the map is singular";
    const double iy = std::floor(cx.ty), ix = std::floor(cx.tx);
    rw_plane plane;
    if (rwd_resample_grey(&plane, changed, cw, ch, F, G, float(cx.ty - iy), float(cx.tx - ix), false) !=
        RWM_OK)
      return "the map's box is out of range";
    const rwc_set* set = &cx.lay->set[cx.set];
    bit_stats st, vt;
    std::vector<float> fold(128 * 128);
    fold_plane(fold.data(), plane);
    rwd_accumulate(&st, &vt, fold.data(), 128, 128, 128, int(iy), int(ix), cx.sign, set);
    rep->fold = decide(st, cx.lay, cx.code);
    rwd_accumulate(&st, &vt, plane.data, plane.cols, plane.rows, plane.cols, int(iy), int(ix), cx.sign, set);
    rep->plain = decide(st, cx.lay, cx.code);
    rep->vote = decide(vt, cx.lay, cx.code);
    rep->truth_decoded = (rep->fold.decoded && rep->fold.label == label) ||
                         (rep->plain.decoded && rep->plain.label == label) ||
                         (rep->vote.decoded && rep->vote.label == label);
  }

  // the detector
  uint8_t field[2] = {0, 0};
  rep->detector_result = rwm_detect_pixels(changed_pixels, changed_planes, cw, ch, key, field);
  rep->detector_label = unsigned(field[0]) << 8 | field[1];
  return {};
}
