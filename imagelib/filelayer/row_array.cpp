// Row-pointer arrays of the image file layer.
#include "row_array.h"

#include <cstdlib>

namespace {
constexpr int64_t max_block_bytes = int64_t(1) << 30;
}

uint8_t** AllocRowArray(int row_bytes, int rows) {
  // The product is taken in int64, so 65536 x 65536 (4 GiB) is refused rather than wrapping in
  // int.
  if (row_bytes <= 0 || rows <= 0 || int64_t(row_bytes) * rows > max_block_bytes) return nullptr;
  uint8_t** array = static_cast<uint8_t**>(calloc(size_t(rows), sizeof(uint8_t*)));
  if (!array) return nullptr;
  uint8_t* block = static_cast<uint8_t*>(calloc(size_t(rows), size_t(row_bytes)));
  if (!block) {
    free(array);
    return nullptr;
  }
  for (int r = 0; r < rows; ++r) array[r] = block + size_t(r) * size_t(row_bytes);
  return array;
}

void FreeRowArray(uint8_t** rows) {
  if (!rows) return;
  // array[0] is the start of the single block, so freeing it releases every row.
  free(rows[0]);
  free(rows);
}
