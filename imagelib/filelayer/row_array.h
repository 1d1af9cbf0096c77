// Row-pointer arrays over one block of rows, for code that fills a picture
// row by row.
#pragma once

#include <cstdint>

// An array of rows pointers into one zeroed block of rows x row_bytes bytes,
// or null when a size is not positive, the block would exceed 1 GiB, or an
// allocation fails. Free it with FreeRowArray.
uint8_t** AllocRowArray(int row_bytes, int rows);

// Frees an array of AllocRowArray and its block; null is ignored.
void FreeRowArray(uint8_t** rows);
