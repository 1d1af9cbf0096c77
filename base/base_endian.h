// base_endian.h - reading and writing little- and big-endian integers in
// byte buffers. The one copy of these helpers: file formats (BMP, JPEG, PNG,
// TIFF, metafiles, key records) are read and written through it. The
// caller has checked that the bytes lie inside its buffer.
#pragma once

#include <cstdint>

inline constexpr uint16_t base_le16(const uint8_t* p) {
  return uint16_t(unsigned(p[0]) | unsigned(p[1]) << 8);
}
inline constexpr uint32_t base_le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline constexpr uint16_t base_be16(const uint8_t* p) {
  return uint16_t(unsigned(p[0]) << 8 | unsigned(p[1]));
}
inline constexpr uint32_t base_be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline constexpr void base_put_le16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline constexpr void base_put_le32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline constexpr void base_put_be16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline constexpr void base_put_be32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// Either order, chosen at run time (TIFF and EXIF name theirs in the data).
inline constexpr uint16_t base_get16(const uint8_t* p, bool little) {
  return little ? base_le16(p) : base_be16(p);
}
inline constexpr uint32_t base_get32(const uint8_t* p, bool little) {
  return little ? base_le32(p) : base_be32(p);
}
