/*
 * Every PNG, GIF, TIF and PCD read, read_imageinfo and encode defined here returns dErrUnsupported
 * without looking at its arguments, and is_pcd answers false for any bytes, so callers of these
 * formats get the unsupported result whatever they pass.
 */
#include "dimagefile.h"
int dPNGImageFile::read(const uint8_t*, size_t) { return dErrUnsupported; }
int dPNGImageFile::read_imageinfo(dImageInfo&, const uint8_t*, size_t) { return dErrUnsupported; }
int dPNGImageFile::encode(const dImage&, std::vector<uint8_t>&) { return dErrUnsupported; }
int dGifImageFile::read(const uint8_t*, size_t) { return dErrUnsupported; }
int dGifImageFile::encode(const dImage&, std::vector<uint8_t>&) { return dErrUnsupported; }
int dTIFImageFile::read(const uint8_t*, size_t) { return dErrUnsupported; }
int dTIFImageFile::read_imageinfo(dImageInfo&, const uint8_t*, size_t) { return dErrUnsupported; }
int dPCDImageFile::read(const uint8_t*, size_t) { return dErrUnsupported; }
int dPCDImageFile::read_imageinfo(dImageInfo&, const uint8_t*, size_t) { return dErrUnsupported; }
bool dPCDImageFile::is_pcd(const uint8_t*, size_t) { return false; }
