// rwc_layout.cpp: the keyed carrier layout. Draws, in one fixed order, the cell
// types, the assignment of code bits to slots, the sync and carrier patterns,
// the mark sign, the (unused) tile offset and the whitening sequence (one bit
// per code-word position); derives the second layout set (the first turned
// by 180 degrees); composes the signed mark pattern for a code word; gives
// the layout entries a tile admits. Embedding and detection call the
// same functions with the same seed and so obtain identical layouts.
#include "rwm_internal.h"

#include <cstring>

namespace {

// Slot of each cell position by cell type, rows top to bottom; 3 marks the
// four centre positions, which belong to no slot.
constexpr uint8_t SLOT_SET0[2][4][4] = {
    {{0, 0, 1, 1}, {2, 3, 3, 2}, {2, 3, 3, 2}, {0, 0, 1, 1}},
    {{1, 2, 2, 1}, {1, 3, 3, 1}, {0, 3, 3, 0}, {0, 2, 2, 0}},
};
// The same turned by 180 degrees within each cell type.
constexpr uint8_t SLOT_SET1[2][4][4] = {
    {{1, 1, 0, 0}, {2, 3, 3, 2}, {2, 3, 3, 2}, {1, 1, 0, 0}},
    {{0, 2, 2, 0}, {0, 3, 3, 0}, {1, 3, 3, 1}, {1, 2, 2, 1}},
};
// Row and column of each slot's first position (row-major), by type and slot.
constexpr uint8_t ORIGIN_SET0[2][3][2] = {{{0, 0}, {0, 2}, {1, 0}}, {{2, 0}, {0, 0}, {0, 1}}};
constexpr uint8_t ORIGIN_SET1[2][3][2] = {{{0, 2}, {0, 0}, {1, 0}}, {{0, 0}, {2, 0}, {0, 1}}};

int draw_bits(rwk_state* st, int count) {
  int v = 0;
  for (int i = 0; i < count; ++i) v = v * 2 + rwk_next_bit(st);
  return v;
}

// Entry index of position (r, c) of cell n.
inline int cell_entry(int n, int r, int c) { return n * 16 + r * 4 + c; }

void rwc_cell_layout(rwc_set* s, rwk_state* st) {
  for (int n = 0; n < 256; ++n) s->cell_type[n] = uint8_t(rwk_next_bit(st));
}

void rwc_bit_map(rwc_set* s, rwk_state* st) {
  int list[768];
  // every carried code bit in seven slots, the remaining slots spare
  for (int i = 0; i < 768; ++i) list[i] = i < 7 * RWM_CODE_CARRIED ? i % RWM_CODE_CARRIED : RWC_SPARE;
  for (int k = 0; k < 1536; ++k) {
    int e, f;
    do e = rwc_draw10(st);
    while (e > 767);
    do f = rwc_draw10(st);
    while (f > 767);
    int t = list[e];
    list[e] = list[f];
    list[f] = t;
  }
  for (int n = 0; n < 256; ++n) {
    int type = s->cell_type[n];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        int h = SLOT_SET0[type][r][c];
        s->bitmap[cell_entry(n, r, c)] = h < 3 ? list[3 * n + h] : RWC_SPARE;
      }
  }
}

void rwc_sync_pattern(rwc_set* s, rwk_state* st) {
  for (int n = 0; n < 256; ++n) {
    int sg = rwk_next_bit(st) ? 1 : -1;
    int f = draw_bits(st, 2);
    for (int i = 0; i < 16; ++i) s->sync[n * 16 + i] = 0;
    int tl = sg, tr = -sg, bl = -sg, br = sg;
    if (f == 2) {
      tr = sg;
      bl = -sg;
      br = -sg;
    }
    if (f == 3) {
      tr = -sg;
      bl = sg;
      br = -sg;
    }
    s->sync[cell_entry(n, 1, 1)] = int8_t(tl);
    s->sync[cell_entry(n, 1, 2)] = int8_t(tr);
    s->sync[cell_entry(n, 2, 1)] = int8_t(bl);
    s->sync[cell_entry(n, 2, 2)] = int8_t(br);
  }
}

void rwc_carrier_pattern(rwc_set* s, rwk_state* st) {
  for (int n = 0; n < 256; ++n) {
    int type = s->cell_type[n];
    int t[3];
    for (int k = 0; k < 3; ++k) t[k] = rwk_next_bit(st) ? 1 : -1;
    for (int i = 0; i < 16; ++i) s->carrier[n * 16 + i] = 0;
    for (int k = 0; k < 3; ++k) {
      int r_lo = 4, r_hi = -1, c_lo = 4, c_hi = -1;
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
          if (SLOT_SET0[type][r][c] == k) {
            if (r < r_lo) r_lo = r;
            if (r > r_hi) r_hi = r;
            if (c < c_lo) c_lo = c;
            if (c > c_hi) c_hi = c;
          }
      s->carrier[cell_entry(n, r_lo, c_lo)] = int8_t(t[k]);
      s->carrier[cell_entry(n, r_hi, c_hi)] = int8_t(t[k]);
      s->carrier[cell_entry(n, r_lo, c_hi)] = int8_t(-t[k]);
      s->carrier[cell_entry(n, r_hi, c_lo)] = int8_t(-t[k]);
    }
  }
}

void rwc_move_spare_slots(rwc_set* s) {
  for (int k = 0; k < 4096; ++k)
    if (s->bitmap[k] == RWC_SPARE && s->sync[k] == 0) {
      s->sync[k] = s->carrier[k];
      s->carrier[k] = 0;
    }
}

bool rwc_seq_all_zero(const uint8_t* seq) {
  for (int i = 0; i < RWM_CODE_N; ++i)
    if (seq[i]) return false;
  return true;
}

}  // namespace

int rwc_generate(rwc_layout* lay, rwk_state* st, const uint8_t seed[16]) {
  rwk_seed(st, seed);
  rwc_set* s = &lay->set[0];
  rwc_cell_layout(s, st);
  rwc_bit_map(s, st);
  rwc_sync_pattern(s, st);
  rwc_carrier_pattern(s, st);
  rwc_move_spare_slots(s);
  lay->mark_sign = rwk_next_bit(st) ? -1 : 1;
  int a = rwk_next_bit(st);
  int v;
  do v = rwc_draw10(st);
  while (v >= 128);
  lay->offset[0] = a ? v : 0;
  lay->offset[1] = a ? 0 : v;
  do {
    for (int i = 0; i < RWM_CODE_N; ++i) lay->whiten[i] = uint8_t(rwk_next_bit(st));
  } while (rwc_seq_all_zero(lay->whiten));
  s->slot = SLOT_SET0;
  s->origin = ORIGIN_SET0;
  return RWM_OK;
}

void rwc_rotated_set(rwc_set* out, const rwc_set* in) {
  for (int i = 0; i < 64; ++i)
    for (int j = 0; j < 64; ++j) {
      int src = rwc_entry(i, j), dst = rwc_entry(63 - i, 63 - j);
      out->sync[dst] = in->sync[src];
      out->carrier[dst] = in->carrier[src];
      out->bitmap[dst] = in->bitmap[src];
    }
  for (int n = 0; n < 256; ++n) out->cell_type[255 - n] = in->cell_type[n];
  out->slot = SLOT_SET1;
  out->origin = ORIGIN_SET1;
}

void rwc_build_layouts(rwc_layout* lay, const uint8_t seed[16]) {
  rwk_state st;
  rwc_generate(lay, &st, seed);
  rwc_rotated_set(&lay->set[1], &lay->set[0]);
}

void rwc_mark_pattern(int8_t mark[4096], int sign, const int8_t* sync, int8_t* carrier, const int32_t* bitmap,
                      const uint8_t code[RWM_CODE_N]) {
  for (int k = 0; k < 4096; ++k) {
    int b = bitmap[k];
    if (b >= 0 && b < RWM_CODE_CARRIED) {
      carrier[k] = int8_t(carrier[k] * sign * (code[b] ? 1 : -1));
      mark[k] = carrier[k];
    } else if (b == RWC_SPARE && sync[k] != 0) {
      mark[k] = int8_t(sync[k] * sign);
    }
  }
}

void rwc_fill_rows(float* const* rows, int cells_y, int cells_x, const int8_t* pattern, float scale) {
  for (int y = 0; y < cells_y * 8; ++y) {
    float* row = rows[y];
    int g = y >> 1;
    int a = (g >> 2) & 15;
    for (int x = 0; x < cells_x * 8; ++x) {
      int h = x >> 1;
      int b = (h >> 2) & 15;
      int k = (a * 16 + b) * 16 + (g & 3) * 4 + (h & 3);
      row[x] = float(pattern[k]) * scale;
    }
  }
}

// Entry rows of the tile's cell row 'index': the first cell row is entered
// at pixel offset o = phase mod 8 and admits entries ceil(o/2) up to but
// excluding floor(min(extent - (o mod 2), 8) / 2); a later cell row starting
// at tile row r admits entries 0 up to floor(min(extent - r, 8) / 2).
rw_span rw_admitted(int phase, int extent, int index) {
  int o = phase & 7;
  rw_span s;
  if (index == 0) {
    int lim = extent - (o & 1);
    if (lim > 8) lim = 8;
    s.j0 = (o + 1) / 2;
    s.j1 = lim > 0 ? lim / 2 : 0;
    s.base = -o;
  } else {
    int r = 8 * index - o;
    int lim = extent - r;
    if (lim > 8) lim = 8;
    s.j0 = 0;
    s.j1 = lim > 0 ? lim / 2 : 0;
    s.base = r;
  }
  if (s.j1 < s.j0) s.j1 = s.j0;
  return s;
}
