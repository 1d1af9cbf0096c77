// rwm-truemap: where the detector loses a mark on a changed picture.
//   rwm-truemap --key HEX16 --label N [--rotate DEG] [--scale SX[,SY]]
//               MARKED.bmp CHANGED.bmp
// The change is taken as a turn by DEG degrees (clockwise on screen, as
// ImageMagick's -rotate) followed by a scaling by SX across and SY down
// (about the centre; the offset is found by aligning the pictures). Prints
// the figures of every stage and a last line
//   stages peaks=yes|no fit=yes|no translation=yes|no bits=yes|no finer=yes|no detector=N
// (peaks: the template stands above maps beside the true one; fit: a map of
// registration or the coarse search within 0.5 % of the true map;
// translation: one of the three estimates under the true map within half a
// pixel of the true offset; bits: the true map and offset decode the label;
// finer: a coarse map refined on the finer grid reads the label;
// detector: rwm_detect_pixels' result, 0 found).
// Exit status 0 when the stages ran, 2 on a usage or input error.
#include "rwf_bmp.h"
#include "rwm_truemap.h"
#include "rwm_tool_args.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int usage() {
  std::fprintf(
      stderr,
      "usage: rwm-truemap --key HEX16 --label N [--rotate DEG] [--scale SX[,SY]] MARKED.bmp CHANGED.bmp\n");
  return 2;
}

struct picture {
  uint8_t* pixels = nullptr;
  int planes = 0, width = 0, height = 0;
  std::vector<uint8_t> grey;
  ~picture() { std::free(pixels); }
};

bool load(picture* p, const char* path) {
  int xr, yr;
  if (rwf_bmp_read(&p->pixels, &p->planes, &p->width, &p->height, &xr, &yr, path) != 0) return false;
  p->grey.resize(size_t(p->width) * p->height);
  return rwtm_luminance(p->pixels, p->planes, p->width, p->height, p->grey.data()).empty();
}

void print_search(const char* name, const rwtm_search& s) {
  std::printf("  %-10s map %8.5f %8.5f %8.5f %8.5f  error %.4f  %s", name, s.F.m00, s.F.m01, s.F.m10, s.F.m11,
              s.map_error, s.decoded ? "decoded" : "not decoded");
  if (s.decoded) std::printf(" label %u (estimate %d)", s.label, s.estimate + 1);
  std::printf("  fewest wrong bits %d\n", s.best_errors);
}

void print_bits(const char* name, const rwtm_bits& b) {
  std::printf("  %-10s wrong bits %3d of %d, erasures %d, %s", name, b.errors, RWM_CODE_CARRIED, b.erasures,
              b.decoded ? "decoded" : "not decoded");
  if (b.decoded) std::printf(" label %u", b.label);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  uint8_t key[8];
  bool have_key = false;
  long label = -1;
  double turn = 0, sx = 1, sy = 1;
  const char* files[2] = {nullptr, nullptr};
  int nfiles = 0;
  for (int i = 1; i < argc; ++i) {
    char* end;
    if (!std::strcmp(argv[i], "--key") && i + 1 < argc) {
      if (!parse_key(argv[++i], key)) return usage();
      have_key = true;
    } else if (!std::strcmp(argv[i], "--label") && i + 1 < argc) {
      label = std::strtol(argv[++i], &end, 10);
      if (*end || label < 0 || label > 65535) return usage();
    } else if (!std::strcmp(argv[i], "--rotate") && i + 1 < argc) {
      turn = std::strtod(argv[++i], &end);
      if (*end) return usage();
    } else if (!std::strcmp(argv[i], "--scale") && i + 1 < argc) {
      sx = sy = std::strtod(argv[++i], &end);
      if (*end == ',') sy = std::strtod(end + 1, &end);
      if (*end || !(sx > 0) || !(sy > 0)) return usage();
    } else if (nfiles < 2) {
      files[nfiles++] = argv[i];
    } else {
      return usage();
    }
  }
  if (!have_key || label < 0 || nfiles != 2) return usage();
  picture marked, changed;
  if (!load(&marked, files[0]) || !load(&changed, files[1])) {
    std::fprintf(stderr, "rwm-truemap: cannot read the pictures\n");
    return 2;
  }
  // the change: changed = S R marked; the detector's map goes back
  const double t = turn * M_PI / 180.0, c = std::cos(t), s = std::sin(t);
  const double a00 = sx * c, a01 = -sx * s, a10 = sy * s, a11 = sy * c, det = a00 * a11 - a01 * a10;
  const rwr_map F{float(a11 / det), float(-a01 / det), float(-a10 / det), float(a00 / det)};

  rwtm_report r;
  std::string err =
      rwtm_run(&r, marked.grey.data(), marked.width, marked.height, changed.grey.data(), changed.width,
               changed.height, changed.pixels, changed.planes, F, key, unsigned(label));
  if (!err.empty()) {
    std::fprintf(stderr, "rwm-truemap: %s\n", err.c_str());
    return 2;
  }
  std::printf("true map %.5f %.5f %.5f %.5f\n", F.m00, F.m01, F.m10, F.m11);
  std::printf(
      "(a) template under the true map: mean ratio %.2f, %d of %d points at 3 or more; maps beside it: "
      "%.2f, %d points\n",
      r.template_score, r.template_peaks, r.template_points, r.template_off, r.template_off_peaks);
  std::printf(
      "    tile period in the autocorrelation: lattice lags z %.1f and %.1f, strongest lag elsewhere z "
      "%.1f\n",
      r.lattice[0], r.lattice[1], r.lattice[2]);
  std::printf("(b) registration result %d, %d matches\n", r.reg_result, r.reg_matches);
  print_search("registered", r.reg);
  for (int i = 0; i < r.coarse_count; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "coarse %d", i + 1);
    print_search(name, r.coarse[i]);
    std::printf("             template ratio under it %.2f\n", r.coarse_scores[i]);
  }
  for (int i = 0; i < r.coarse_count; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "finer %d", i + 1);
    print_search(name, r.fine[i]);
  }
  std::printf("(c) true translation: row %.3f column %.3f set %d sign %d (alignment correlation %.4f)\n",
              r.origin_y, r.origin_x, r.set, r.sign, r.align_corr);
  print_search("true map", r.truth_estimated);
  std::printf("    estimate at the true translation: %s\n",
              r.truth_estimated.true_estimate >= 0
                  ? std::to_string(r.truth_estimated.true_estimate + 1).c_str()
                  : "none of 3");
  std::printf("(d) true map and translation:\n");
  print_bits("fold", r.fold);
  print_bits("plane", r.plain);
  print_bits("vote", r.vote);
  std::printf("detector: %d label %u\n", r.detector_result, r.detector_label);

  // a map counts as right within 0.5 % of the true map's size (the
  // coarse grid's step is 0.7 %); peaks count as present when the
  // template's points stand above those of maps beside the true one
  float best_fit = r.reg.map_error;
  for (int i = 0; i < r.coarse_count; ++i) best_fit = std::fmin(best_fit, r.coarse[i].map_error);
  best_fit /= std::fabs(F.m00) + std::fabs(F.m01) + std::fabs(F.m10) + std::fabs(F.m11);
  std::printf("closest map of the search: %.2f %% of the true map's size away\n", 100.0 * best_fit);
  float best_fine = 1e9f;
  bool fine_reads = false;
  for (int i = 0; i < r.coarse_count; ++i) {
    best_fine = std::fmin(best_fine, r.fine[i].map_error);
    fine_reads = fine_reads || (r.fine[i].decoded && r.fine[i].label == unsigned(label));
  }
  best_fine /= std::fabs(F.m00) + std::fabs(F.m01) + std::fabs(F.m10) + std::fabs(F.m11);
  std::printf("closest finer map: %.2f %% of the true map's size away\n", 100.0 * best_fine);
  const bool peaks = r.template_score > r.template_off;
  std::printf("stages peaks=%s fit=%s translation=%s bits=%s finer=%s detector=%d\n", peaks ? "yes" : "no",
              best_fit <= 0.005f ? "yes" : "no", r.truth_estimated.true_estimate >= 0 ? "yes" : "no",
              r.truth_decoded ? "yes" : "no", fine_reads ? "yes" : "no", r.detector_result);
  return 0;
}
