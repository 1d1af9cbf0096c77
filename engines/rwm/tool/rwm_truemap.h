// Diagnostic harness of the invisible-watermark detector: given the marked
// picture, a changed copy of it and the geometric map the change applied,
// reports stage by stage where a read is lost (template peaks in the
// spectrum, the registration's maps, the translation estimate, the code
// bits under the true map and translation). Developer tool, not a user
// feature; it measures with the detector's own resampling, estimate and
// BCH decoder.
#pragma once

#include "rwm_internal.h"

#include <cstdint>
#include <string>

// One measurement of the code bits: the detector's plain statistic or its
// slot vote, hard decisions against the true code word.
struct rwtm_bits {
  int errors = 0;    // decided bits that differ from the true code word
  int erasures = 0;  // bits without evidence
  bool decoded = false;
  unsigned label = 0;  // when decoded
};

// A search under one map the way the detector searches (translation
// estimates, then the fold, the whole plane and the sub-pixel plane, each
// plain and voted).
struct rwtm_search {
  rwr_map F{1, 0, 0, 1};
  float map_error = 0;  // sum of the entries' distances from the true map
  bool decoded = false;
  unsigned label = 0;
  int estimate = -1;       // estimate that decoded (0 based), -1 none
  int true_estimate = -1;  // estimate within half a pixel of the true translation, -1 none
  int best_errors = 999;   // fewest wrong bits over the measurements tried
};

struct rwtm_report {
  // (a) template peaks under the true map: mean ratio of the spectrum to
  // its local mean at the predicted points, and how many of them stand at
  // 3 or more; the same under maps turned or scaled away from the truth
  float template_score = 0, template_off = 0;
  int template_points = 0, template_peaks = 0, template_off_peaks = 0;
  // the mark's own 128-pixel period in the autocorrelation of the changed
  // picture's fine detail: z of the two lattice lags and of the strongest
  // lag elsewhere
  float lattice[3] = {0, 0, 0};
  // (b) registration: its result and the searches under its map and the
  // coarse search's maps
  int reg_result = 0, reg_matches = 0;
  rwtm_search reg;
  int coarse_count = 0;
  rwtm_search coarse[3];
  float coarse_scores[3] = {0, 0, 0};  // template score under each coarse map
  // each coarse map refined on a finer grid (turns and scalings of 0.1 %
  // steps within 1.2 %) by the unfiltered ratio between bins: what a
  // finer last step of the coarse search would find
  rwtm_search fine[3];
  // (c) the true map with the detector's translation estimates
  rwtm_search truth_estimated;
  // true translation: the mark's origin in the plane resampled under the
  // true map (row, column, with fractions), its layout set and sign
  double origin_y = 0, origin_x = 0;
  float align_corr = 0;  // correlation of the aligned plane with the marked picture
  int set = 0, sign = 1;
  // (d) true map and true translation: fold, whole plane plain and voted
  rwtm_bits fold, plain, vote;
  bool truth_decoded = false;
  // the detector itself on the changed picture
  int detector_result = 0;
  unsigned detector_label = 0;
};

// Luminance plane of a picture of 1 or 3 planes, as the detector forms it.
std::string rwtm_luminance(const uint8_t* pixels, int planes, int width, int height, uint8_t* grey);

// Runs every stage. marked and changed are luminance planes; F maps the
// changed picture's coordinates to the marked picture's (the detector's
// convention). changed_pixels/planes: the changed picture as read, for the
// detector's own read. Returns an empty string, or what went wrong.
std::string rwtm_run(rwtm_report* rep, const uint8_t* marked, int mw, int mh, const uint8_t* changed, int cw,
                     int ch, const uint8_t* changed_pixels, int changed_planes, const rwr_map& F,
                     const uint8_t key[8], unsigned label);
