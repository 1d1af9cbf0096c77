// Invisible-watermark engine: declarations shared by the engine's own files.
// Not for callers outside engines/rwm (tests and rwm-tool excepted).
//
// Terms: a tile is 128x128 pixels; the layout grid is 64x64 entries of 2x2
// pixels, grouped in 16x16 cells of 4x4 entries. Pattern arrays are indexed
// cell-major: entry = cell * 16 + r * 4 + c (see rwc_entry).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "rwm.h"
#include "rwm_constants.h"

// ---- working memory ------------------------------------------------------

// Largest single working allocation (bytes). Linux overcommit would let a
// much larger request "succeed" and fail later; such a request is refused.
constexpr size_t RW_ALLOC_CAP = size_t(512) << 20;

// calloc of count * size bytes, refused above RW_ALLOC_CAP or on overflow.
void* rw_calloc(size_t count, size_t size);

// Working blocks of RW_MAP_MIN bytes and more get a mapping of their own,
// smaller ones come from calloc (*mapped = 0). A freed mapping leaves the
// process at once; the C allocator would keep a freed block of a few
// megabytes resident once it has raised its own mapping threshold, and the
// next plane would then come on top of it. Zero-filled, capped like
// rw_calloc.
constexpr size_t RW_MAP_MIN = size_t(1) << 20;
void* rw_block_alloc(size_t count, size_t size, size_t* mapped);
// Frees a block of rw_block_alloc (mapped as it returned) or, with mapped 0,
// any malloc'd block.
void rw_block_free(void* p, size_t mapped);

// A float plane of rows x cols reached through row pointers into one block.
struct rw_plane {
  float* data = nullptr;
  int rows = 0;
  int cols = 0;
  size_t capacity = 0;  // elements allocated
  size_t mapped = 0;
  rw_plane() = default;
  rw_plane(const rw_plane&) = delete;
  rw_plane& operator=(const rw_plane&) = delete;
  ~rw_plane() { release(); }
  bool alloc(int r, int c);  // zero-filled; false when refused
  // r x c elements in the memory held when it is large enough (contents
  // left as they are), else alloc
  bool reshape(int r, int c);
  void release() {
    rw_block_free(data, mapped);
    data = nullptr;
    rows = cols = 0;
    capacity = mapped = 0;
  }
  float* row(int y) const { return data + size_t(y) * size_t(cols); }
};

// Owning array of T, zero-filled. p may also be set to a malloc'd block,
// which is then freed with free().
template <typename T>
struct rw_buf {
  T* p = nullptr;
  size_t mapped = 0;
  rw_buf() = default;
  rw_buf(const rw_buf&) = delete;
  rw_buf& operator=(const rw_buf&) = delete;
  ~rw_buf() { rw_block_free(p, mapped); }
  bool alloc(size_t n) {
    rw_block_free(p, mapped);
    p = static_cast<T*>(rw_block_alloc(n, sizeof(T), &mapped));
    return p != nullptr;
  }
  void release() {
    rw_block_free(p, mapped);
    p = nullptr;
    mapped = 0;
  }
  T& operator[](size_t i) const { return p[i]; }
};

// Four floats; every operation works lane by lane with the scalar rounding,
// so a loop over four elements at a time gives the scalar loop's values.
typedef float rw_v4 __attribute__((vector_size(16)));
inline rw_v4 rw_v4_load(const float* p) {
  rw_v4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void rw_v4_store(float* p, rw_v4 v) { std::memcpy(p, &v, sizeof v); }

// ---- keyed bit generator and scrambler (rwk_keystream.cpp) ---------------

// Two 64-bit shift registers R0, R1 as words: lo R0, lo R1, hi R0, hi R1.
struct rwk_state {
  uint32_t w[4];
};

int rwk_seed(rwk_state* st, const uint8_t seed[16]);
int rwk_lfsr_step(rwk_state* st, int reg);
int rwk_debiased_bit(rwk_state* st, int reg);
int rwk_next_bit(rwk_state* st);
int rwc_draw10(rwk_state* st);
void rwk_scramble(size_t n, uint8_t* x);
void rwk_unscramble(uint8_t x[2]);

// Pairs drawn by rwk_debiased_bit before it gives up. After 64 equal pairs in
// a row the register can only ever give equal pairs, so a bound of 64 changes
// no result of a draw that ends without it.
constexpr int RWK_DEBIAS_LIMIT = 64;

// Builds the 16-byte generator seed: owner key, then the seed constant.
void rwk_make_seed(uint8_t seed[16], const uint8_t owner_key[8]);

// ---- carrier layout (rwc_layout.cpp) --------------------------------------

inline int rwc_entry(int grid_row, int grid_col) {
  return ((grid_row >> 2) * 16 + (grid_col >> 2)) * 16 + (grid_row & 3) * 4 + (grid_col & 3);
}

// Bitmap value of an entry that carries no code bit (spare slots and the
// cell centres).
constexpr int RWC_SPARE = RWM_CODE_N;

struct rwc_set {
  uint8_t cell_type[256];
  int8_t sync[4096];
  int8_t carrier[4096];
  int32_t bitmap[4096];           // carried code bit 0..106, or RWC_SPARE
  const uint8_t (*slot)[4][4];    // [type][r][c]: slot 0..2, 3 for the centre
  const uint8_t (*origin)[3][2];  // [type][slot]: row, column of the slot's first position
};

struct rwc_layout {
  rwc_set set[2];
  int mark_sign;
  int offset[2];
  uint8_t whiten[RWM_CODE_N];
};

int rwc_generate(rwc_layout* lay, rwk_state* st, const uint8_t seed[16]);
void rwc_rotated_set(rwc_set* out, const rwc_set* in);
void rwc_mark_pattern(int8_t mark[4096], int sign, const int8_t* sync, int8_t* carrier, const int32_t* bitmap,
                      const uint8_t code[RWM_CODE_N]);
void rwc_fill_rows(float* const* rows, int cells_y, int cells_x, const int8_t* pattern, float scale);

// Both layout sets of a key (set 1 is set 0 turned by 180 degrees).
void rwc_build_layouts(rwc_layout* lay, const uint8_t seed[16]);

// ---- BCH codec (rwb_bch.cpp) -----------------------------------------------

struct rwb_code {
  int n;
  int k;
};
// Systematic encoding of the message word[0..k) into word[0..n) (message at
// the top positions); *t may grow to the code's true capability. 1, or 0
// when (m, t) is refused.
int rwb_encode(uint8_t* word, rwb_code* code, int* t, int m);
struct rwb_decode_args {
  uint8_t* word;
  int* corrected;
  int t;
  int m;
};
// Corrects the word in place and shifts its message to word[0..k). 1 when
// the word decoded, 0 otherwise (or when (m, t) is refused).
int rwb_decode(rwb_decode_args a);
// Generator polynomial for (m, t) as coefficient bytes; returns its degree or
// -1 when refused. g must hold 1024 bytes.
int rwb_generator(int m, int* t, uint8_t* g);

// ---- FFT and translation estimate (rws_fft.cpp) ----------------------------

// 0, or 1 for a length that is not a power of two in 4..512.
int rws_fft_transform(int n, int dir, float* re, float* im);
// Forward: full spectrum of a real plane, divided by rows*cols. Inverse: the
// real plane of a conjugate-symmetric spectrum (no division); im is clobbered.
int rws_fft2d(int rows, int cols, int dir, float* re, float* im);

struct rws_estimate_out {
  int row, col;
  float row_frac, col_frac;
  int sign;
  int set;
};
// Phase correlation of a 128x128 folded plane (row stride 'stride' floats)
// with both sync patterns. RWM_OK, or RWM_ERR_NOMEM when working memory
// cannot be had.
int rws_estimate(rws_estimate_out* out, const float* folded, int stride, const int8_t* sync0,
                 const int8_t* sync1);
// The strongest separate peaks of both phase correlations, best first (the
// first is rws_estimate's), at most max_out (capped at RWS_MAX_ALTERNATES);
// their count, or -1 when working memory cannot be had.
constexpr int RWS_MAX_ALTERNATES = 8;
int rws_estimate_alternates(rws_estimate_out* out, int max_out, const float* folded, int stride,
                            const int8_t* sync0, const int8_t* sync1);

// ---- registration (rwr_register.cpp) ---------------------------------------

struct rwr_map {
  float m00, m01, m10, m11;
};
// The picture's magnitude spectrum averaged over its blocks (n x n, n 256
// or 512 by the picture's size; rows 0..n/2-1 of n bins, column u + n/2 for
// horizontal frequency u), as registration measures it. Registration can
// hand it on to the coarse search, so that a read builds it once.
struct rwr_spectrum {
  int n = 0;  // 0: not built
  rw_buf<float> a;
};
// Result of rwr_register when no map is supported well enough.
constexpr int RWR_NO_MAP = 1;
// RWM_OK found; RWR_NO_MAP; RWM_ERR_INTERNAL refinement singular (the
// unrefined map is given); RWM_ERR_NOMEM no memory. With keep, the block
// spectrum it measured is left there for rwr_coarse (unbuilt when the
// scale is refused or memory failed).
int rwr_register(rwr_map* F, rwr_map* G, int* matches, const uint8_t* plane, int stride, int height,
                 int width, float scale, rwr_spectrum* keep = nullptr);
// Whether a read of a width x height picture keeps registration's spectrum
// for the coarse search: when it takes at most an eighth of the picture's
// grey plane (from about 4 megapixels). It is held through the searches
// before the coarse one; on smaller pictures it would weigh more in the
// read's peak than measuring it again (a few block transforms) costs.
bool rwr_keep_spectrum(int width, int height);
// RWM_OK, or RWM_ERR_INTERNAL for a singular map (G untouched).
int rwr_invert(rwr_map* G, const rwr_map* F);
extern const float rwr_template_points[54][2];
// Coarse search over rotations, scales and aspects scored at the template
// points themselves; up to max_maps (at most RWR_COARSE_MAX) forward and
// inverse maps, best first. Returns their count, or -1 without memory.
// taken: registration's spectrum of the same plane, used instead of
// measuring it again when built, and released before the search returns.
constexpr int RWR_COARSE_MAX = 8;
int rwr_coarse(rwr_map* F, rwr_map* G, int max_maps, const uint8_t* plane, int stride, int height, int width,
               rwr_spectrum* taken = nullptr);
// Mean of the ratio plane z (rows 0..n/2-1 of n bins, column u + n/2 for
// horizontal frequency u; the block spectrum over its local mean) sampled
// bilinearly at the template points that F (picture to marked picture)
// places inside it; 0 when fewer than 16 fall inside.
float rwr_fine_score(const float* z, int n, const rwr_map& F);
// The map among F P(d, g), P a turn by d and a scaling by exp(g), d and g
// within +-0.012 in steps of 0.001, whose template points score best; F
// itself when none of them scores above 0.
rwr_map rwr_fine_map(const float* z, int n, const rwr_map& F);

// ---- admission of layout entries, shared by embedding and detection --------
// (rwc_layout.cpp)

// Entry rows (or columns) of one cell row (or column) that a tile admits.
// phase: the tile's layout phase g (or h); extent: T (or S); start: tile row
// where this cell row begins (0 for the tile's first cell row). Gives the
// range [j0, j1) and the tile row of entry 0 (first_pixel = 2*0 - o or r).
struct rw_span {
  int j0, j1;
  int base;  // tile pixel of entry j: base + 2j
};
rw_span rw_admitted(int phase, int extent, int cell_index_in_tile);

// Number of cell rows (columns) a tile with this phase and extent touches.
inline int rw_cells_touched(int phase, int extent) {
  if (extent <= 0) return 0;
  return ((phase & 7) + extent + 7) / 8;
}

// Tiles along one axis: the first tile spans `first` pixels when that is
// positive, every other one 128, the last one cut at `limit`.
inline int rw_tile_extent(int pos, int first, int limit) {
  int n = (pos == 0 && first > 0) ? first : 128;
  return pos + n > limit ? limit - pos : n;
}

// Layout phase (0..127) of a tile starting at pos when the grid starts at origin.
inline int rw_tile_phase(int pos, int origin) { return ((pos - origin) % 128 + 128) % 128; }

// ---- embed and detect cores ------------------------------------------------

constexpr int RW_MIN_SIDE = 256;
constexpr int RW_MAX_SIDE = 4999;

int rwe_embed_keyed(uint8_t* pixels, int planes, int width, int height, int layout, const uint8_t* owner_key,
                    const uint8_t* label, unsigned flags);
int rwe_embed(uint8_t* pixels, int planes, int width, int height, int layout, const uint8_t* seed,
              const uint8_t* label, unsigned flags, double strength);
void rwe_payload_bits(uint8_t bits[RWM_CODE_N], const uint8_t label[2]);
// Template table: 128x128 bytes (row = image row mod 128).
void rwe_template_pattern(uint8_t* table);

// Detection flag of the embedding entries' read-back of a new mark: no
// coarse registration search and one translation estimate, since the
// picture is read in the geometry it was just marked in. The check before
// embedding runs the full read of rwm_detect_file.
constexpr unsigned RWD_NO_COARSE = 0x100;
// With release given, *release (a malloc'ed block: the caller's pixels) is
// freed and set to null once the core has made its own grey plane, so a
// file's pixels do not stay beside the detector's working memory.
int rwd_detect_keyed(const uint8_t* pixels, int planes, int width, int height, int layout,
                     const uint8_t* owner_key, uint8_t* label, unsigned flags, uint8_t** release = nullptr);
// The detector's resampling of a grey picture under F (G its inverse) at
// the sub-pixel shift (dy, dx) into out, by the paths detection takes or,
// with pixelwise, by the plain one-sample-at-a-time bicubic interpolation
// (the two give the same floats). RWM_NOT_FOUND when the map's box is out
// of range.
int rwd_resample_grey(rw_plane* out, const uint8_t* grey, int width, int height, const rwr_map& F,
                      const rwr_map& G, float dy, float dx, bool pixelwise);
// Per-bit statistics of one measurement: Z summed over tiles (or the slot
// vote), n the tiles (1 for a vote) that gave the bit any evidence.
struct rwd_bit_stats {
  float Z[RWM_CODE_CARRIED];
  int n[RWM_CODE_CARRIED];
};
// The detector's measurement of a rows x cols plane (row stride 'stride'),
// tiles cut along rows R + 128k and columns C + 128k, with the sign g of the
// layout set: st from every tile's normalised correlation, vt (when given)
// the slot vote.
void rwd_accumulate(rwd_bit_stats* st, rwd_bit_stats* vt, const float* plane, int stride, int rows, int cols,
                    int R, int C, int g, const rwc_set* set);
// rwd_accumulate (st, vt) and the same measurement of the plane shifted by
// (dy, dx), |dy|, |dx| <= 1, interpolated linearly (sst, svt), in one walk:
// four entries of a cell's row at a time as detection takes them or,
// without lanes, entry by entry (the two give the same floats).
void rwd_accumulate_both(rwd_bit_stats* st, rwd_bit_stats* vt, rwd_bit_stats* sst, rwd_bit_stats* svt,
                         const float* plane, int stride, int rows, int cols, int R, int C, int g,
                         const rwc_set* set, float dy, float dx, bool lanes = true);
int rwd_detect(const uint8_t* pixels, int planes, int width, int height, int layout, const uint8_t* seed,
               uint8_t* label, unsigned flags, uint8_t** release = nullptr);

// Largest resampled plane the detector builds (elements, 4 bytes each). The
// marked geometry of a genuine mark is at most 4999 x 4999 pixels, turned
// (bounding box twice the area at 45 degrees); a larger box is treated as an
// implausible map.
constexpr size_t RWD_MAX_RESAMPLED = size_t(52) << 20;

// ---- digest helpers (rwm_keys.cpp) -----------------------------------------

// The eight selected digest bytes d7 d11 d6 d10 d5 d9 d4 d8 of SHA-1(data).
void rwm_digest8(const uint8_t* data, size_t length, uint8_t out[8]);
