// rwb_bch.cpp: binary narrow-sense primitive BCH codec over GF(2^m), m = 2..10:
// field tables, generator polynomial, systematic encoding, and decoding by
// syndromes, Berlekamp-Massey and a Chien search. Words are byte arrays with
// one bit per byte; byte i is the coefficient of x^i. Every call rebuilds the
// tables; nothing persists between calls. The engine's code word
// (RWM_CODE_M, RWM_CODE_T) is one of them.
#include "rwm_internal.h"

#include <cstring>

namespace {

constexpr int RWB_MAX_N = 1023;

struct rwb_field {
  int m, n;
  int alpha_to[RWB_MAX_N + 1];
  int index_of[RWB_MAX_N + 1];
};

// Primitive polynomial of degree m as a bit mask (bit i = coefficient of x^i);
// 0 when m is not supported.
unsigned rwb_prim_poly(int m) {
  switch (m) {
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
      return (1u << m) | 3u;
    case 5:
      return (1u << 5) | (1u << 2) | 1u;
    case 8:
      return (1u << 8) | (1u << 6) | (1u << 5) | (1u << 4) | 1u;
    case 9:
      return (1u << 9) | (1u << 4) | 1u;
    case 10:
      return (1u << 10) | (1u << 3) | 1u;
    default:
      return 0;  // 11..16 have polynomials but exceed the working storage
  }
}

bool rwb_gf_tables(rwb_field* f, int m) {
  unsigned p = rwb_prim_poly(m);
  if (!p) return false;
  f->m = m;
  f->n = (1 << m) - 1;
  int low = int(p & ((1u << m) - 1));
  for (int i = 0; i < m; ++i) f->alpha_to[i] = 1 << i;
  f->alpha_to[m] = low;
  for (int i = m + 1; i < f->n; ++i) {
    int v = f->alpha_to[i - 1] << 1;
    if (v & (1 << m)) v = (v ^ (1 << m)) ^ low;
    f->alpha_to[i] = v;
  }
  f->index_of[0] = -1;
  for (int i = 0; i < f->n; ++i) f->index_of[f->alpha_to[i]] = i;
  return true;
}

int rwb_gf_mul(const rwb_field* f, int a, int b) {
  if (a == 0 || b == 0) return 0;
  return f->alpha_to[(f->index_of[a] + f->index_of[b]) % f->n];
}

int rwb_gf_div(const rwb_field* f, int a, int b) {
  if (a == 0) return 0;
  return f->alpha_to[(f->index_of[a] - f->index_of[b] + f->n) % f->n];
}

// Minimal polynomial of alpha^d as a bit mask.
unsigned rwb_minimal(const rwb_field* f, int d) {
  // product of (x + alpha^e) over the cyclotomic coset of d, coefficients
  // held as field elements (they come out 0 or 1)
  int coef[12] = {1};
  int deg = 0;
  int e = d;
  do {
    int root = f->alpha_to[e];
    int next[12] = {0};
    for (int i = 0; i <= deg; ++i) {
      next[i + 1] ^= coef[i];
      next[i] ^= rwb_gf_mul(f, coef[i], root);
    }
    ++deg;
    std::memcpy(coef, next, sizeof coef);
    e = (2 * e) % f->n;
  } while (e != d && deg < 11);
  unsigned mask = 0;
  for (int i = 0; i <= deg; ++i)
    if (coef[i]) mask |= 1u << i;
  return mask;
}

// Whether the mask polynomial d divides a (degree da).
bool divides(const uint8_t* a, int da, unsigned d) {
  uint8_t r[RWB_MAX_N + 12];
  std::memcpy(r, a, size_t(da + 1));
  int dd = 31 - __builtin_clz(d);
  for (int i = da; i >= dd; --i)
    if (r[i])
      for (int j = 0; j <= dd; ++j)
        if (d & (1u << j)) r[i - dd + j] ^= 1;
  for (int i = 0; i < dd && i <= da; ++i)
    if (r[i]) return false;
  return true;
}

// Generator polynomial of the field's code for *t; returns its degree.
int rwb_gen_poly(const rwb_field* f, int* t, uint8_t* g) {
  int n = f->n;
  std::memset(g, 0, RWB_MAX_N + 1);
  unsigned p = rwb_prim_poly(f->m);
  int dg = f->m;
  for (int i = 0; i <= dg; ++i) g[i] = (p >> i) & 1u;
  for (int j = 3; j <= 2 * *t - 1; j += 2) {
    unsigned mp = rwb_minimal(f, j % n);
    if (!divides(g, dg, mp)) {
      int dm = 31 - __builtin_clz(mp);
      uint8_t prod[RWB_MAX_N + 12] = {0};
      for (int a = 0; a <= dg; ++a)
        if (g[a])
          for (int b = 0; b <= dm; ++b)
            if (mp & (1u << b)) prod[a + b] ^= 1;
      dg += dm;
      if (dg > n - 1) return -1;
      std::memcpy(g, prod, size_t(dg + 1));
      if (dg + 1 >= n) {
        *t = (j + 1) / 2;
        break;
      }
    }
  }
  while (2 * *t + 1 <= n - 2 && divides(g, dg, rwb_minimal(f, 2 * *t + 1))) ++*t;
  return dg;
}

void rwb_shift(uint8_t* word, int n, int k) {
  std::memmove(word, word + (n - k), size_t(k));
  std::memset(word + k, 0, size_t(n - k));
}

}  // namespace

int rwb_generator(int m, int* t, uint8_t* g) {
  static_assert(RWB_MAX_N + 1 <= 1024, "");
  rwb_field f;
  if (!rwb_gf_tables(&f, m) || *t < 0 || *t > f.n) return -1;
  return rwb_gen_poly(&f, t, g);
}

int rwb_encode(uint8_t* word, rwb_code* code, int* t, int m) {
  rwb_field f;
  if (!rwb_gf_tables(&f, m) || *t < 0 || *t > f.n) return 0;
  uint8_t g[RWB_MAX_N + 1];
  int dg = rwb_gen_poly(&f, t, g);
  if (dg < 0) return 0;
  int n = f.n, k = n - dg;
  code->n = n;
  code->k = k;
  // message to the top positions, parity = remainder of the shifted message
  uint8_t r[RWB_MAX_N + 1] = {0};
  for (int j = k - 1; j >= 0; --j) r[n - k + j] = word[j] & 1u;
  uint8_t w[RWB_MAX_N + 1];
  std::memcpy(w, r, size_t(n));
  for (int i = n - 1; i >= dg; --i)
    if (w[i])
      for (int j = 0; j <= dg; ++j) w[i - dg + j] ^= g[j];
  for (int i = 0; i < n - k; ++i) r[i] = w[i];
  std::memcpy(word, r, size_t(n));
  return 1;
}

int rwb_decode(rwb_decode_args a) {
  *a.corrected = 0;
  rwb_field f;
  int t = a.t;
  if (!rwb_gf_tables(&f, a.m) || t < 0 || t > f.n) return 0;
  uint8_t g[RWB_MAX_N + 1];
  int dg = rwb_gen_poly(&f, &t, g);
  if (dg < 0) return 0;
  int n = f.n, k = n - dg;
  uint8_t* r = a.word;

  // syndromes S_1..S_2t as field elements
  int S[2 * RWB_MAX_N + 2] = {0};
  bool any = false;
  for (int j = 1; j <= 2 * t; ++j) {
    if (j % 2 == 1) {
      int s = 0;
      for (int i = 0; i < n; ++i)
        if (r[i] & 1u) s ^= f.alpha_to[(long(i) * j) % n];
      S[j] = s;
      if (s) any = true;
    } else {
      S[j] = rwb_gf_mul(&f, S[j / 2], S[j / 2]);
    }
  }
  int ok = 1;
  if (any) {
    // Berlekamp-Massey
    int C[2 * RWB_MAX_N + 3] = {1}, B[2 * RWB_MAX_N + 3] = {1}, T[2 * RWB_MAX_N + 3];
    int L = 0, shift = 1, b = 1;
    for (int q = 0; q < 2 * t; ++q) {
      int d = S[q + 1];
      for (int i = 1; i <= L; ++i) d ^= rwb_gf_mul(&f, C[i], S[q + 1 - i]);
      if (d == 0) {
        ++shift;
        continue;
      }
      int coef = rwb_gf_div(&f, d, b);
      if (2 * L <= q) {
        std::memcpy(T, C, sizeof(int) * size_t(2 * t + 1));
        for (int i = 0; i + shift <= 2 * t; ++i) C[i + shift] ^= rwb_gf_mul(&f, coef, B[i]);
        L = q + 1 - L;
        std::memcpy(B, T, sizeof(int) * size_t(2 * t + 1));
        b = d;
        shift = 1;
      } else {
        for (int i = 0; i + shift <= 2 * t; ++i) C[i + shift] ^= rwb_gf_mul(&f, coef, B[i]);
        ++shift;
      }
    }
    if (L <= 0 || L > t) {
      ok = 0;
    } else {
      // Chien search
      int roots = 0;
      for (int i = 0; i < n; ++i) {
        int v = 0;
        for (int j = 0; j <= L; ++j)
          if (C[j]) v ^= f.alpha_to[(f.index_of[C[j]] + long(i) * j) % n];
        if (v == 0) {
          r[(n - i) % n] ^= 1u;
          ++roots;
        }
      }
      *a.corrected = roots;
      ok = roots == L;
    }
  }
  rwb_shift(r, n, k);
  return ok;
}
