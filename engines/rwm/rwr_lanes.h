// rwr_lanes.h: registration's vector code behind plain functions
// (rwr_lanes.cpp). Each works on four rows, columns, map entries or maps at
// a time, every lane with the operations of the one-at-a-time form in their
// order, so it gives the same floats as that form would (floating-point
// contraction is off). rwr_register.cpp holds the algorithm and calls these.
#pragma once

#include <cstdint>

struct rwr_map;

// The block spectrum's row stage: eight rows of a block, two rows at a time
// as one complex transform of length n (lane l: rows 2l and 2l + 1), split
// into the two rows' spectra. in holds, for column x, the eight samples
// in[8x + l] (row 2l) and in[8x + 4 + l] (row 2l + 1). Row r's bins
// 0..n/2 go to re[r * w + k], im[r * w + k] (w = n/2 + 1).
void rwr_row_transforms8(float* re, float* im, int w, const float* in, int n, const float* cs,
                         const float* sn);

// The column stage: transforms columns k0, k0 + 1, ... of re, im (n rows of
// w entries) in place, four at a time, while four remain; returns the first
// column not done.
int rwr_column_transforms4(float* re, float* im, int w, int n, const float* cs, const float* sn);

// The map sending template points a, b to two peaks p, q, and its vote-table
// cells: e = (m00, m01, m10, m11) with
//   m00 = (p.x b1 - q.x a1) / det    m01 = (-p.x b0 + q.x a0) / det
//   m10 = (p.y b1 - q.y a1) / det    m11 = (-p.y b0 + q.y a0) / det
// and det = a0 b1 - b0 a1; cell is the cell of e, conj_cell that of -e
// (-1 where an entry's step 11.2 m + 28 falls outside 0..55; the cell is
// ((q0 56 + q1) 56 + q2) 56 + q3).
struct rwr_pair_map {
  float e[4];
  long cell, conj_cell;
};
// One rwr_pair_map for every pair of peaks j < l of (x[i], y[i]), i < np, j
// the outer loop; returns their count, 0 when det is 0 (no map for any two
// peaks). conj_cell is left unset without conjugates.
int rwr_pair_maps(rwr_pair_map* out, const float a[2], const float b[2], const float* x, const float* y,
                  int np, bool conjugates);

// The template points t (t0[i], t1[i], i < n, n a multiple of 4) under M,
// each coordinate rounded half away from 0 (|value| well inside int).
void rwr_rounded_points(int32_t* ix, int32_t* iy, const float* t0, const float* t1, int n, const rwr_map& M);

// The coarse grid's scores of four maps (lane l: dx c[l], -dx s[l], dy s[l],
// dy c[l]): the mean of the filtered ratio plane z (n/2 rows of n bins,
// column u + n/2, after n/2 cells of 0) at the template points ts (54 of
// them, times n / 128) each map places inside the plane, at least 16 of
// them, else 0.
void rwr_grid_scores4(float score[4], const float* z, int n, const float (*ts)[2], float dx, float dy,
                      const float* c, const float* s);
