// MIF containers: a signature, a header chunk and chunks each holding one
// complete PNG stream ("IPNG"), ended by a zero-length "MEND" chunk. All
// integers big-endian. Only reading exists.
#pragma once

#include <cstdint>
#include <cstdio>

// Growable byte buffer, a plain record zeroed by its owner.
struct vBuffer {
  uint8_t* data;
  int capacity;
  int size;
  int position;

  // Copies len bytes at the position, growing the buffer to the next
  // multiple of 4096 bytes that holds position + len; size becomes
  // position + len and the position moves past them. Gives len, or 0 when
  // memory runs out or the size would not fit an int.
  int append(const void* bytes, int len);
  // Frees the data and zeroes capacity, size and position.
  void clear();
};

// Releases a buffer (the file layer's name for vBuffer::clear).
void membuf_release(vBuffer& buffer);

// The 20-byte container header with 0 as header data; a MIF file starts
// with its first 16 bytes.
extern const uint8_t mif_signature[20];

// Seeks to 0 and compares the first 16 of 20 bytes read with the signature.
bool is_mif_file(std::FILE* file);

// Appends the PNG stream of image `index` (0 = the first image chunk) to
// the buffer. True when the whole chunk was appended; false on any damage,
// when the chunk is not "IPNG", or when a length runs past the file's end.
// A false result can leave part of the image in the buffer.
bool read_mif_image(vBuffer& buffer, std::FILE* file, int index);
