// xbm_fuzz.cpp: the XBM parser over arbitrary bytes. A parse that succeeds
// must give a buffer of height x bytes-per-row bytes within the caps; every
// byte is read so the sanitizers see uninitialised or stray memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "dimage.h"
#include "xbm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vXbmInput in(data, size);
  wXbitmap xbm;
  if (xbm.read(in) && xbm.data) {
    if (xbm.width <= 0 || xbm.height <= 0 || dCheckDimension(xbm.width, xbm.height) != 0) std::abort();
    if (xbm.bytes_per_row < xbm_row_bytes(xbm.width, false)) std::abort();
    unsigned sum = 0;
    for (size_t i = 0; i < size_t(xbm.bytes_per_row) * size_t(xbm.height); ++i) sum += xbm.data[i];
    volatile unsigned sink = sum;
    (void)sink;
  }
  return 0;
}
