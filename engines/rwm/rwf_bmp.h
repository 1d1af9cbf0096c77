// Engine BMP reader and writer (see README.md for the accepted files). Not
// part of the public interface: the file entries of rwm.h call them; tests
// and rwm-tool use them directly.
#pragma once

#include <cstddef>
#include <cstdint>

// Results of the BMP reader and writer (the file entries turn any failure
// into RWM_ERR_BMP_READ or RWM_ERR_BMP_WRITE).
enum rwf_bmp_result : int {
  RWF_BMP_OK = 0,
  RWF_BMP_UNSUPPORTED = 1,  // not a supported BMP; bad size or planes to write
  RWF_BMP_OPEN = 2,         // file cannot be opened or created
  RWF_BMP_SHORT = 3,        // file too short for what its header says
  RWF_BMP_WRITE = 4,        // write error
  RWF_BMP_NOMEM = 5,        // no memory
};

// 0; 1 not a supported BMP; 2 cannot open; 3 file too short; 5 no memory.
// *pixels is allocated with malloc, freed by the caller.
int rwf_bmp_read(uint8_t** pixels, int* planes, int* width, int* height, int* xres, int* yres,
                 const char* path);
// Same, from a memory buffer holding the whole file (2 is never returned).
int rwf_bmp_read_mem(uint8_t** pixels, int* planes, int* width, int* height, int* xres, int* yres,
                     const uint8_t* data, size_t size);
// 0; 1 bad size or planes; 2 cannot create (or a read-only or non-file
// target); 4 write error; 5 no memory. Written by base_replace_file_with.
int rwf_bmp_write(const uint8_t* pixels, int planes, int width, int height, int xres, int yres,
                  const char* path);
