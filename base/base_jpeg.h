// base_jpeg.h - the bounds on the work of reading a JPEG, one set for every
// reader of the suite: the codec layer's decoder over libjpeg-turbo
// (thumbnails, previews, img-tool), the baseline rewrite and the lossy
// re-encoding of the stamp, and the stamp engine's own coefficient codec.
//
// Two things make a small file cost much: scans (each scan of a progressive
// or arithmetic-coded file is one more pass over every block, and a file can
// repeat one scan without end) and blocks (the frame header says how many
// 8x8 blocks there are, whatever data follows; a reader that keeps the
// coefficients holds them all, every decoder visits each one). A file past
// either bound is refused before any block is decoded.
#pragma once

#include <cstddef>
#include <cstdint>

// The most scans a file may have. Progressive files as cameras and
// encoders write them have about ten; a hand-made script stays within a
// few hundred.
inline constexpr uint32_t BASE_JPEG_MAX_SCANS = 1000;

// The most 8x8 blocks (of all components, padded to whole MCUs) a frame may
// claim, whatever the file's size: 2^23 blocks is a 180-megapixel photo in
// 4:2:0, 1 GiB of coefficients as libjpeg keeps them.
inline constexpr uint64_t BASE_JPEG_MAX_BLOCKS = uint64_t(1) << 23;

// Below that, the blocks a frame may claim for the bytes the file holds:
// BASE_JPEG_FREE_BLOCKS for any file (a 4096 x 4096 colour picture in
// 4:4:4 fits), and BASE_JPEG_BLOCKS_PER_BYTE more for each byte. A
// Huffman-coded file spends at least one bit on each block (8 blocks a
// byte), so only arithmetic coding of near-flat pictures or a file whose
// data stops early come near the factor.
inline constexpr uint64_t BASE_JPEG_FREE_BLOCKS = uint64_t(1) << 20;
inline constexpr uint64_t BASE_JPEG_BLOCKS_PER_BYTE = 64;

enum base_jpeg_bound : int {
  BASE_JPEG_WITHIN = 0,
  BASE_JPEG_TOO_MANY_SCANS = 1,   // more than BASE_JPEG_MAX_SCANS scans
  BASE_JPEG_TOO_MANY_BLOCKS = 2,  // the frame claims more blocks than the file may
};

// The blocks a file of file_bytes bytes may claim.
inline constexpr uint64_t base_jpeg_block_allowance(uint64_t file_bytes) {
  const uint64_t by_size = file_bytes > (BASE_JPEG_MAX_BLOCKS / BASE_JPEG_BLOCKS_PER_BYTE)
                               ? BASE_JPEG_MAX_BLOCKS
                               : BASE_JPEG_FREE_BLOCKS + file_bytes * BASE_JPEG_BLOCKS_PER_BYTE;
  return by_size < BASE_JPEG_MAX_BLOCKS ? by_size : BASE_JPEG_MAX_BLOCKS;
}

// BASE_JPEG_WITHIN or BASE_JPEG_TOO_MANY_BLOCKS for a frame of `blocks`
// blocks in a file of file_bytes bytes.
inline constexpr int base_jpeg_check_blocks(uint64_t blocks, uint64_t file_bytes) {
  return blocks <= base_jpeg_block_allowance(file_bytes) ? BASE_JPEG_WITHIN : BASE_JPEG_TOO_MANY_BLOCKS;
}

// Counts the start-of-scan markers of the n bytes at d as a decoder meets
// them: marker segments skipped by their length, each scan's entropy-coded
// data passed up to the marker that ends it (restart markers and stuffed
// bytes inside), stopping at the end of the picture. Stops counting one past
// `limit`. One pass over the bytes, no allocation. Data that is no JPEG
// counts what it can; its decoder refuses it.
uint32_t base_jpeg_count_scans(const uint8_t* d, size_t n, uint32_t limit);

// BASE_JPEG_WITHIN or BASE_JPEG_TOO_MANY_SCANS for the n bytes at d.
inline int base_jpeg_check_scans(const uint8_t* d, size_t n) {
  return base_jpeg_count_scans(d, n, BASE_JPEG_MAX_SCANS) > BASE_JPEG_MAX_SCANS ? BASE_JPEG_TOO_MANY_SCANS
                                                                                : BASE_JPEG_WITHIN;
}
