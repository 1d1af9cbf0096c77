// png_pixels.cpp - see png_pixels.h.
#include "png_pixels.h"

#include "base_endian.h"

#include <cstdlib>
#include <cstring>

namespace extract {

namespace {

// ---- inflate ---------------------------------------------------------------

// Least significant bit first, as deflate packs its bits. Past the end of the
// input it feeds zero bytes and counts them; a decoder that has used any of
// those bits has read beyond the stream.
struct BitReader {
  const uint8_t* p;
  size_t n;
  size_t pos = 0;
  // Unread bits wait here with the next one at bit 0, so each read takes the low bits and shifts
  // them out.
  uint64_t buf = 0;
  int count = 0;   // bits in buf
  int padded = 0;  // zero bytes fed past the end

  BitReader(const uint8_t* data, size_t len) : p(data), n(len) {}

  // Tops the buffer up one byte at a time until it holds more than 56 bits, so any call to bits()
  // with k up to 32 finds enough bits. Past the end it adds zero bytes and counts each of them in
  // padded.
  void fill() {
    while (count <= 56) {
      uint64_t byte = 0;
      if (pos < n) {
        byte = p[pos++];
      } else {
        ++padded;
      }
      buf |= byte << count;
      count += 8;
    }
  }
  // Returns the next k bits with the first one read as bit 0. With k = 0 the mask is 0, so it
  // returns 0 and consumes nothing.
  unsigned bits(int k) {  // k <= 32
    if (count < k) fill();
    unsigned v = static_cast<unsigned>(buf & ((uint64_t(1) << k) - 1));
    buf >>= k;
    count -= k;
    return v;
  }
  // Any bits still buffered were read last, so the padded zero bytes are the top padded*8 of them.
  // When fewer bits than that remain, at least one padding bit has been consumed.
  bool overrun() const { return padded * 8 > count; }
};

// Codes of up to 10 bits are found with one table lookup; longer ones go through the slow walk in
// decode().
constexpr int kFastBits = 10;
constexpr int kMaxCodeLen = 15;

// Canonical Huffman code: a direct table for codes up to kFastBits bits, a
// walk over the code-length counts for longer ones.
struct Huffman {
  uint16_t fast[1 << kFastBits];  // (length << 9) | symbol, 0 when longer
  // count[len] is how many symbols have a code of each length; count[0] counts unused symbols and
  // is ignored when codes are assigned.
  uint16_t count[kMaxCodeLen + 1];
  // Symbols sorted by code length, then by symbol value. 320 covers the largest alphabet built
  // here (288 literal/length symbols).
  uint16_t symbol[320];
};

// False for an over-subscribed code. Incomplete codes (and empty ones, for
// distances) are taken; a code they leave unassigned fails in decode().
bool build(Huffman* h, const uint8_t* lengths, int n) {
  memset(h->count, 0, sizeof h->count);
  memset(h->fast, 0, sizeof h->fast);
  for (int i = 0; i < n; ++i) h->count[lengths[i]]++;
  // left is the number of codes of the current length that are still free. It doubles at each
  // length and drops by that length's count; below zero the lengths ask for more codes than exist.
  int left = 1;
  for (int len = 1; len <= kMaxCodeLen; ++len) {
    left <<= 1;
    left -= h->count[len];
    if (left < 0) return false;
  }
  // offs[len] is where the symbols of that length start in symbol[]. The loop below fills each
  // group in symbol order, which gives the canonical order.
  uint16_t offs[kMaxCodeLen + 2];
  offs[1] = 0;
  for (int len = 1; len < kMaxCodeLen; ++len)
    offs[len + 1] = static_cast<uint16_t>(offs[len] + h->count[len]);
  for (int i = 0; i < n; ++i) {
    if (lengths[i] != 0) h->symbol[offs[lengths[i]]++] = static_cast<uint16_t>(i);
  }
  // Fast table: codes are assigned in order of (length, symbol); deflate
  // sends them most significant bit first, so the table is indexed by the
  // reversed code.
  unsigned code = 0;
  int index = 0;
  // code runs through the canonical codes in order: it goes up by one within a length and is
  // shifted left when the length grows. index follows the same order through symbol[].
  for (int len = 1; len <= kFastBits; ++len) {
    for (int k = 0; k < h->count[len]; ++k, ++index, ++code) {
      unsigned rev = 0;
      for (int b = 0; b < len; ++b) rev |= ((code >> b) & 1u) << (len - 1 - b);
      // Every table slot whose low len bits match the reversed code gets the entry, whatever the
      // higher bits. For example, a 3-bit code fills 1024 / 8 = 128 slots.
      for (unsigned j = rev; j < (1u << kFastBits); j += 1u << len) {
        h->fast[j] = static_cast<uint16_t>((len << 9) | h->symbol[index]);
      }
    }
    code <<= 1;
  }
  return true;
}

// The next symbol, or -1 for a code the table does not hold.
int decode(BitReader* in, const Huffman& h) {
  // 15 bits are always enough for the longest code, so the slow walk never runs out of buffered
  // bits.
  if (in->count < kMaxCodeLen) in->fill();
  unsigned e = h.fast[in->buf & ((1u << kFastBits) - 1)];
  if (e != 0) {
    int len = static_cast<int>(e >> 9);
    in->buf >>= len;
    in->count -= len;
    return static_cast<int>(e & 0x1FF);
  }
  // Slow path: reads one bit at a time, first bit as the most significant. first is the first code
  // of the current length, and index is where that length's symbols start.
  int code = 0, first = 0, index = 0;
  uint64_t b = in->buf;
  for (int len = 1; len <= kMaxCodeLen; ++len) {
    code |= static_cast<int>(b & 1u);
    b >>= 1;
    int cnt = h.count[len];
    // The code belongs to this length when code - first < cnt. The symbol is then the (code -
    // first)-th symbol of that length.
    if (code - cnt < first) {
      in->buf >>= len;
      in->count -= len;
      return h.symbol[index + (code - first)];
    }
    index += cnt;
    first = (first + cnt) << 1;
    code <<= 1;
  }
  return -1;
}

// Base lengths and extra-bit counts for deflate length symbols 257..285, indexed by symbol - 257.
// For example, symbol 265 has base 11 and one extra bit, giving 11 or 12.
const uint16_t kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Base distances and extra-bit counts for distance symbols 0..29.
const uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// One deflate decoder whose output is the fixed buffer out of cap bytes. pos is the amount written
// so far; it is kept across blocks so back-references can reach into earlier blocks.
struct Inflater {
  BitReader in;
  uint8_t* out;
  size_t cap;
  size_t pos = 0;
  Huffman lit, dist;

  Inflater(const uint8_t* data, size_t len, uint8_t* dst, size_t dst_len)
      : in(data, len), out(dst), cap(dst_len) {}

  bool codes() {
    for (;;) {
      int sym = decode(&in, lit);
      if (sym < 0 || in.overrun()) return false;
      if (sym < 256) {
        // Output may never grow past cap, so a stream longer than the expected image size fails
        // here instead of writing outside the buffer.
        if (pos == cap) return false;
        out[pos++] = static_cast<uint8_t>(sym);
        continue;
      }
      if (sym == 256) return true;
      // Symbols 257.. are lengths; 286 and 287 exist in the fixed code but give sym >= 29 and are
      // refused.
      sym -= 257;
      if (sym >= 29) return false;
      size_t len = kLenBase[sym] + in.bits(kLenExtra[sym]);
      int ds = decode(&in, dist);
      if (ds < 0 || ds >= 30) return false;
      size_t d = kDistBase[ds] + in.bits(kDistExtra[ds]);
      // A distance may reach back only into bytes already written, and the copy must fit in what
      // is left of out.
      if (in.overrun() || d > pos || len > cap - pos) return false;
      const uint8_t* from = out + pos - d;
      uint8_t* to = out + pos;
      // The copy runs byte by byte, so a distance shorter than the length repeats bytes just
      // written. For example, d = 1 and len = 5 repeats the last byte five times.
      for (size_t i = 0; i < len; ++i) to[i] = from[i];  // may overlap forwards
      pos += len;
    }
  }

  // A stored block: drop the bits up to the byte boundary, read LEN and its one's complement NLEN,
  // then copy LEN bytes straight from the input.
  bool stored() {
    // To the byte boundary, then back to whole unread bytes.
    in.bits(in.count & 7);
    unsigned len = in.bits(16);
    unsigned nlen = in.bits(16);
    if (in.overrun() || len != (~nlen & 0xFFFFu)) return false;
    // The reader has buffered bytes ahead of the one it will use next. Whole buffered bytes that
    // are real input (not padding) are given back by moving pos back, and the buffer is emptied,
    // so the copy starts at the right byte.
    size_t unread = static_cast<size_t>(in.count / 8) - static_cast<size_t>(in.padded);
    size_t at = in.pos - unread;
    in.pos = at;
    in.buf = 0;
    in.count = 0;
    in.padded = 0;
    if (len > in.n - at || len > cap - pos) return false;
    memcpy(out + pos, in.p + at, len);
    pos += len;
    in.pos += len;
    return true;
  }

  // The fixed codes: literal/length lengths 8, 9, 7 and 8 over their ranges, and every distance
  // code 5 bits.
  bool fixed() {
    uint8_t lengths[288 + 30];
    for (int i = 0; i < 144; ++i) lengths[i] = 8;
    for (int i = 144; i < 256; ++i) lengths[i] = 9;
    for (int i = 256; i < 280; ++i) lengths[i] = 7;
    for (int i = 280; i < 288; ++i) lengths[i] = 8;
    for (int i = 0; i < 30; ++i) lengths[288 + i] = 5;
    return build(&lit, lengths, 288) && build(&dist, lengths + 288, 30) && codes();
  }

  bool dynamic() {
    // The order in which the code-length code's 3-bit lengths are sent. Entries past ncode stay 0.
    static const uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    int nlit = static_cast<int>(in.bits(5)) + 257;
    int ndist = static_cast<int>(in.bits(5)) + 1;
    int ncode = static_cast<int>(in.bits(4)) + 4;
    // 5 bits allow up to 288 literal/length codes and 32 distance codes; only 286 and 30 are used,
    // so larger counts are refused.
    if (nlit > 286 || ndist > 30) return false;
    uint8_t lengths[320];
    memset(lengths, 0, sizeof lengths);
    for (int i = 0; i < ncode; ++i) lengths[kOrder[i]] = static_cast<uint8_t>(in.bits(3));
    // lit first holds the code-length code (symbols 0..18). It is rebuilt below as the
    // literal/length code once all lengths are read.
    if (in.overrun() || !build(&lit, lengths, 19)) return false;
    memset(lengths, 0, sizeof lengths);
    int i = 0;
    while (i < nlit + ndist) {
      int sym = decode(&in, lit);
      if (sym < 0 || in.overrun()) return false;
      if (sym < 16) {
        lengths[i++] = static_cast<uint8_t>(sym);
        continue;
      }
      uint8_t value = 0;
      int repeat;
      // 16 repeats the previous length 3..6 times and is refused at the first position. 17 writes
      // 3..10 zeros and 18 writes 11..138 zeros, since value stays 0.
      if (sym == 16) {
        if (i == 0) return false;
        value = lengths[i - 1];
        repeat = 3 + static_cast<int>(in.bits(2));
      } else if (sym == 17) {
        repeat = 3 + static_cast<int>(in.bits(3));
      } else {
        repeat = 11 + static_cast<int>(in.bits(7));
      }
      // A run may not go past the literal and distance lengths together. A run may still carry
      // over from the last literal length into the distance lengths, because both are read as one
      // array.
      if (i + repeat > nlit + ndist) return false;
      while (repeat-- > 0) lengths[i++] = value;
    }
    if (lengths[256] == 0) return false;  // no end-of-block code
    // The distance lengths start right after the nlit literal lengths in the same array.
    return build(&lit, lengths, nlit) && build(&dist, lengths + nlit, ndist) && codes();
  }
};

uint32_t adler32(const uint8_t* p, size_t n) {
  uint32_t a = 1, b = 0;
  while (n > 0) {
    // 5552 bytes is as many as can be summed before b could overflow 32 bits, so the sums are
    // reduced modulo 65521 after each chunk. An empty input gives 1.
    size_t k = n < 5552 ? n : 5552;
    n -= k;
    while (k-- > 0) {
      a += *p++;
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  return (b << 16) | a;
}

}  // namespace

bool zlib_inflate(const uint8_t* in, size_t in_len, uint8_t* out, size_t out_len) {
  if (in_len < 2) return false;
  const unsigned cmf = in[0], flg = in[1];
  // Compression method 8 (deflate), window field at most 7, the two header bytes read as a
  // big-endian number divisible by 31, and no preset dictionary. For example, 0x78 0x9C gives
  // 30876 = 31 * 996.
  if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20) != 0) return false;
  Inflater state(in + 2, in_len - 2, out, out_len);
  Inflater* inf = &state;
  bool ok = true;
  // Each block starts with its last-block flag and a 2-bit type; type 3 is refused.
  for (bool last = false; ok && !last;) {
    last = inf->in.bits(1) != 0;
    switch (inf->in.bits(2)) {
      case 0:
        ok = inf->stored();
        break;
      case 1:
        ok = inf->fixed();
        break;
      case 2:
        ok = inf->dynamic();
        break;
      default:
        ok = false;
        break;
    }
    // Checked after every block, so a block that only decoded correctly thanks to padding still
    // fails.
    ok = ok && !inf->in.overrun();
  }
  if (ok) {
    // The Adler-32 of the data follows at the next byte boundary.
    BitReader& r = inf->in;
    // After a stored block the buffer is empty and count & 7 is 0, so nothing is skipped.
    r.bits(r.count & 7);
    uint32_t want = 0;
    // The four bytes are read first-to-last into a big-endian value.
    for (int k = 0; k < 4; ++k) want = (want << 8) | r.bits(8);
    // The stream must fill out exactly: a stream that ends early fails here even with a matching
    // checksum.
    ok = !r.overrun() && inf->pos == out_len && want == adler32(out, out_len);
  }
  return ok;
}

namespace {

// ---- chunks and rows --------------------------------------------------------

struct Header {
  uint32_t width = 0, height = 0;
  int depth = 0, type = 0;
  int channels = 0;
  bool interlaced = false;
  uint8_t palette[256][4];  // RGBA; entries past the PLTE chunk are opaque black
  int palette_size = 0;
  bool has_trns = false;
  uint16_t trns[3] = {0, 0, 0};  // grey, or red green blue, as stored
};

// Sets channels for the colour type and accepts only the bit depths PNG allows for it; any other
// colour type is refused.
bool header_ok(Header* h) {
  switch (h->type) {
    case 0:
      h->channels = 1;
      return h->depth == 1 || h->depth == 2 || h->depth == 4 || h->depth == 8 || h->depth == 16;
    case 2:
      h->channels = 3;
      return h->depth == 8 || h->depth == 16;
    case 3:
      h->channels = 1;
      return h->depth == 1 || h->depth == 2 || h->depth == 4 || h->depth == 8;
    case 4:
      h->channels = 2;
      return h->depth == 8 || h->depth == 16;
    case 6:
      h->channels = 4;
      return h->depth == 8 || h->depth == 16;
    default:
      return false;
  }
}

// Predicts from left, above and upper-left, returning the nearest. Ties go to left first, then to
// above.
inline int paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes the filter of one row in place; `prev` is the previous row after
// unfiltering (zeros above the first).
bool unfilter(int type, uint8_t* row, const uint8_t* prev, size_t n, size_t bpp) {
  // n is the row's byte count without the filter byte. bpp is whole bytes per pixel (1 for depths
  // below 8), so "left" means the same byte of the previous pixel.
  switch (type) {
    case 0:
      return true;
    case 1:
      // The first bpp bytes have no left neighbour and keep their values.
      for (size_t i = bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
      return true;
    case 2:
      for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
      return true;
    case 3:
      for (size_t i = 0; i < n; ++i) {
        int left = i >= bpp ? row[i - bpp] : 0;
        row[i] = static_cast<uint8_t>(row[i] + ((left + prev[i]) >> 1));
      }
      return true;
    case 4:
      for (size_t i = 0; i < n; ++i) {
        int left = i >= bpp ? row[i - bpp] : 0;
        int upleft = i >= bpp ? prev[i - bpp] : 0;
        row[i] = static_cast<uint8_t>(row[i] + paeth(left, prev[i], upleft));
      }
      return true;
    default:
      return false;
  }
}

// Sample `i` of an unfiltered row (depth bits, most significant first).
inline unsigned sample(const uint8_t* row, size_t i, int depth) {
  if (depth == 8) return row[i];
  if (depth == 16) return (unsigned(row[2 * i]) << 8) | row[2 * i + 1];
  // Depths 1, 2 and 4 are packed with the first sample in the high bits. For example, with depth
  // 2, sample 5 starts at bit 10: byte 1, shifted right by 8 - 2 - 2 = 4.
  size_t bit = i * static_cast<size_t>(depth);
  unsigned shift = 8u - static_cast<unsigned>(depth) - static_cast<unsigned>(bit & 7u);
  return (row[bit >> 3] >> shift) & ((1u << depth) - 1u);
}

// One unfiltered row of `width` pixels as RGBA, 8 bits per sample.
void row_to_rgba(const Header& h, uint32_t width, const uint8_t* row, uint8_t* dst) {
  const int d = h.depth;
  // Multiplying by these values stretches the top value of each depth to 255. For example, 2-bit 3
  // * 85 = 255 and 4-bit 15 * 17 = 255.
  const unsigned scale = d == 1 ? 255 : d == 2 ? 85 : d == 4 ? 17 : 1;  // low grey depths to 8 bits
  const int shift = d == 16 ? 8 : 0;
  for (uint32_t x = 0; x < width; ++x, dst += 4) {
    const size_t s = static_cast<size_t>(x) * static_cast<size_t>(h.channels);
    switch (h.type) {
      case 0: {
        unsigned g = sample(row, s, d);
        dst[0] = dst[1] = dst[2] = static_cast<uint8_t>(d == 16 ? g >> 8 : g * scale);
        // The tRNS value is compared with the sample as stored, before scaling or dropping the low
        // byte.
        dst[3] = h.has_trns && g == h.trns[0] ? 0 : 255;
        break;
      }
      case 2: {
        unsigned r = sample(row, s, d), g = sample(row, s + 1, d), b = sample(row, s + 2, d);
        dst[0] = static_cast<uint8_t>(r >> shift);
        dst[1] = static_cast<uint8_t>(g >> shift);
        dst[2] = static_cast<uint8_t>(b >> shift);
        dst[3] = h.has_trns && r == h.trns[0] && g == h.trns[1] && b == h.trns[2] ? 0 : 255;
        break;
      }
      case 3:
        // Indexes past the PLTE entries read the calloc'd zeros with alpha 255.
        memcpy(dst, h.palette[sample(row, s, d)], 4);
        break;
      case 4:
        dst[0] = dst[1] = dst[2] = static_cast<uint8_t>(sample(row, s, d) >> shift);
        dst[3] = static_cast<uint8_t>(sample(row, s + 1, d) >> shift);
        break;
      default:
        // Colour type 6: red, green, blue and alpha, each cut to 8 bits.
        for (int c = 0; c < 4; ++c)
          dst[c] = static_cast<uint8_t>(sample(row, s + static_cast<size_t>(c), d) >> shift);
        break;
    }
  }
}

DecodeResult decode(const uint8_t* data, size_t len, int min_side, int max_side, bool keep_alpha,
                    RgbImage* out) {
  // The output is emptied first, so every failure leaves it with no pixels and zero sides.
  out->pixels.reset();
  out->width = out->height = 0;
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (len < 8 || memcmp(data, kSignature, 8) != 0) return DecodeResult::unreadable;

  // calloc zeroes the palette and the other fields. Every exit goes through done, which frees this
  // and each buffer below; they start as nullptr and free(nullptr) does nothing.
  Header* h = static_cast<Header*>(calloc(1, sizeof(Header)));
  if (h == nullptr) return DecodeResult::no_memory;
  // Palette entries are opaque unless tRNS gives them an alpha.
  for (int i = 0; i < 256; ++i) h->palette[i][3] = 255;
  DecodeResult result = DecodeResult::unreadable;
  uint8_t* idat = nullptr;
  size_t idat_len = 0;
  uint8_t* raw = nullptr;
  uint8_t* line = nullptr;
  uint8_t* pixels = nullptr;
  bool seen_ihdr = false, seen_iend = false, seen_plte = false;
  size_t rowbytes = 0, bpp = 0, raw_len = 0, out_bpp = keep_alpha ? 4 : 3;

  // Chunks: length, type, data, CRC, every one inside the file. IDAT data is
  // gathered in a second pass, once its total is known.
  size_t idat_total = 0;
  // Pass 0 checks every chunk and sums the IDAT lengths. Pass 1 walks the same chunks again and
  // only copies IDAT data into one buffer of that size.
  for (int pass = 0; pass < 2; ++pass) {
    size_t pos = 8;
    while (pos < len && !seen_iend) {
      if (len - pos < 12) goto done;
      const uint32_t n = base_be32(data + pos);
      const uint8_t* type = data + pos + 4;
      // Chunk lengths above 2^31 - 1 are refused, as is a chunk whose data and CRC would run past
      // the end of the file.
      if (n > 0x7FFFFFFFu || n > len - pos - 12) goto done;
      const uint8_t* body = data + pos + 8;
      pos += 12 + static_cast<size_t>(n);
      if (pass == 1) {
        if (memcmp(type, "IDAT", 4) == 0) {
          memcpy(idat + idat_len, body, n);
          idat_len += n;
        }
        // In pass 1, seen_iend was reset and stays false, so the walk ends here instead.
        if (memcmp(type, "IEND", 4) == 0) break;
        continue;
      }
      if (!seen_ihdr) {
        // The first chunk must be IHDR, which is always 13 bytes long.
        if (memcmp(type, "IHDR", 4) != 0 || n != 13) goto done;
        seen_ihdr = true;
        h->width = base_be32(body);
        h->height = base_be32(body + 4);
        h->depth = body[8];
        h->type = body[9];
        // Compression and filter method must be 0; interlace may be 0 or 1.
        if (!header_ok(h) || body[10] != 0 || body[11] != 0 || body[12] > 1) goto done;
        h->interlaced = body[12] == 1;
        // The size check comes before any IDAT or pixel buffer is allocated, so an oversized
        // header costs no memory.
        if (h->width < static_cast<uint32_t>(min_side) || h->height < static_cast<uint32_t>(min_side) ||
            h->width > static_cast<uint32_t>(max_side) || h->height > static_cast<uint32_t>(max_side)) {
          result = DecodeResult::bad_size;
          goto done;
        }
        continue;
      }
      if (memcmp(type, "IHDR", 4) == 0) goto done;
      if (memcmp(type, "IEND", 4) == 0) {
        seen_iend = true;
      } else if (memcmp(type, "IDAT", 4) == 0) {
        idat_total += n;
      } else if (memcmp(type, "PLTE", 4) == 0) {
        if (h->type != 3) continue;  // a suggested palette only
        // A palette must come before the first IDAT, may appear once, and holds 1 to 256
        // three-byte entries.
        if (seen_plte || idat_total != 0 || n == 0 || n % 3 != 0 || n / 3 > 256) goto done;
        seen_plte = true;
        h->palette_size = static_cast<int>(n / 3);
        for (int i = 0; i < h->palette_size; ++i) memcpy(h->palette[i], body + 3 * i, 3);
      } else if (memcmp(type, "tRNS", 4) == 0) {
        // A malformed or misplaced tRNS is ignored, as libpng does.
        if (h->type == 0 && n == 2) {
          h->has_trns = true;
          h->trns[0] = static_cast<uint16_t>((body[0] << 8) | body[1]);
        } else if (h->type == 2 && n == 6) {
          h->has_trns = true;
          for (int c = 0; c < 3; ++c)
            h->trns[c] = static_cast<uint16_t>((body[2 * c] << 8) | body[2 * c + 1]);
        } else if (h->type == 3 && seen_plte && n <= static_cast<uint32_t>(h->palette_size)) {
          for (uint32_t i = 0; i < n; ++i) h->palette[i][3] = body[i];
        }
      } else if ((type[0] & 0x20) == 0) {
        goto done;  // an unknown chunk that is marked critical
      }
    }
    if (pass == 0) {
      // A file must have IHDR and some IDAT, and a palette file must have PLTE.
      if (!seen_ihdr || idat_total == 0 || (h->type == 3 && !seen_plte)) goto done;
      idat = static_cast<uint8_t*>(malloc(idat_total));
      if (idat == nullptr) {
        result = DecodeResult::no_memory;
        goto done;
      }
      seen_iend = false;
    }
  }

  {
    // Passes: one for a plain file, Adam7's seven for an interlaced one;
    // each is a small picture of its own with its own first row.
    static const uint8_t kAdam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    static const uint8_t kPlain[1][4] = {{0, 0, 1, 1}};
    const uint8_t(*passes)[4] = h->interlaced ? kAdam7 : kPlain;
    const int npasses = h->interlaced ? 7 : 1;
    uint32_t pass_w[7], pass_h[7];
    const size_t bits_per_pixel = static_cast<size_t>(h->channels) * static_cast<size_t>(h->depth);
    rowbytes = (static_cast<size_t>(h->width) * bits_per_pixel + 7) / 8;  // the widest pass
    bpp = (bits_per_pixel + 7) / 8;
    raw_len = 0;
    for (int k = 0; k < npasses; ++k) {
      // Columns of pass k are x0, x0 + dx, ... below the width. For example, width 10 gives pass 0
      // two columns (0 and 8) and pass 1 one column (4).
      pass_w[k] = h->width > passes[k][0] ? (h->width - passes[k][0] + passes[k][2] - 1) / passes[k][2] : 0;
      pass_h[k] = h->height > passes[k][1] ? (h->height - passes[k][1] + passes[k][3] - 1) / passes[k][3] : 0;
      if (pass_w[k] != 0 && pass_h[k] != 0) {
        // Each row is a filter byte plus its packed samples. Empty passes take no bytes at all,
        // not even filter bytes.
        raw_len += (1 + (static_cast<size_t>(pass_w[k]) * bits_per_pixel + 7) / 8) * pass_h[k];
      }
    }
    raw = static_cast<uint8_t*>(malloc(raw_len));
    // Holds one row converted to RGBA and, after it, the zero row. That zero row is rowbytes long,
    // enough for the widest pass.
    line = static_cast<uint8_t*>(malloc(static_cast<size_t>(h->width) * 4 + rowbytes));
    pixels = static_cast<uint8_t*>(malloc(static_cast<size_t>(h->width) * h->height * out_bpp));
    if (raw == nullptr || line == nullptr || pixels == nullptr) {
      result = DecodeResult::no_memory;
      goto done;
    }
    // The inflated size must equal raw_len exactly, as zlib_inflate refuses any other length.
    if (!zlib_inflate(idat, idat_len, raw, raw_len)) goto done;
    // Set to nullptr after freeing so done does not free it again.
    free(idat);
    idat = nullptr;

    uint8_t* zero = line + static_cast<size_t>(h->width) * 4;  // a row of zeros above each first row
    memset(zero, 0, rowbytes);
    uint8_t* row = raw;
    for (int k = 0; k < npasses; ++k) {
      if (pass_w[k] == 0 || pass_h[k] == 0) continue;
      const size_t n = (static_cast<size_t>(pass_w[k]) * bits_per_pixel + 7) / 8;
      const size_t x0 = passes[k][0], y0 = passes[k][1], dx = passes[k][2], dy = passes[k][3];
      const uint8_t* prev = zero;
      // prev starts as the zero row for each pass and then follows the previous unfiltered row of
      // the same pass; filters never look across passes.
      for (uint32_t j = 0; j < pass_h[k]; ++j, row += 1 + n) {
        if (!unfilter(row[0], row + 1, prev, n, bpp)) goto done;
        prev = row + 1;
        row_to_rgba(*h, pass_w[k], row + 1, line);
        // Pixel i of row j of this pass lands at (x0 + i * dx, y0 + j * dy) in the full picture.
        uint8_t* dst = pixels + ((y0 + j * dy) * h->width + x0) * out_bpp;
        for (uint32_t i = 0; i < pass_w[k]; ++i, dst += dx * out_bpp) {
          const uint8_t* s = line + 4 * static_cast<size_t>(i);
          const unsigned a = s[3];
          if (keep_alpha) {
            memcpy(dst, s, 4);
            continue;
          }
          for (int c = 0; c < 3; ++c) {
            // The pixel is composed over white with rounding. For example, a = 128 and c = 0 give
            // (32385 + 127) / 255 = 127; a = 0 gives 255.
            dst[c] = a == 255 ? s[c] : static_cast<uint8_t>((s[c] * a + 255u * (255u - a) + 127u) / 255u);
          }
        }
      }
    }
  }
  // out takes over the pixel buffer, and pixels is nulled so done does not free it.
  out->pixels.data = pixels;
  out->pixels.size = static_cast<size_t>(h->width) * h->height * out_bpp;
  out->width = static_cast<int>(h->width);
  out->height = static_cast<int>(h->height);
  pixels = nullptr;
  result = DecodeResult::ok;

done:
  free(h);
  free(idat);
  free(raw);
  free(line);
  free(pixels);
  return result;
}

}  // namespace

// Three bytes per pixel, composed over white.
DecodeResult decode_png_mem(const uint8_t* data, size_t len, int min_side, int max_side, RgbImage* out) {
  return decode(data, len, min_side, max_side, false, out);
}

// Four bytes per pixel, alpha as read, nothing composed.
DecodeResult decode_png_rgba_mem(const uint8_t* data, size_t len, int min_side, int max_side, RgbImage* out) {
  return decode(data, len, min_side, max_side, true, out);
}

}  // namespace extract
