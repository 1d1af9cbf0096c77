// rwm_memory.cpp: working-memory helpers of both halves (capped calloc,
// float planes).
#include "rwm_internal.h"

#include <sys/mman.h>

// Zero `count` or `size` is turned into one byte, so `calloc` never gets a zero request and the
// cap test never divides by zero.
void* rw_calloc(size_t count, size_t size) {
  if (count == 0 || size == 0) count = size = 1;
  // Comparing `count` against `RW_ALLOC_CAP / size` rejects oversize requests before `count *
  // size` is formed, so the product cannot overflow.
  if (count > RW_ALLOC_CAP / size) return nullptr;
  return std::calloc(count, size);
}

// Sanitizer builds keep every block on the C heap, where they can see it.
#if defined(__SANITIZE_ADDRESS__)
#define RW_MAP_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define RW_MAP_BLOCKS 0
#endif
#endif
#ifndef RW_MAP_BLOCKS
#define RW_MAP_BLOCKS 1
#endif

// Sets `*mapped` to the mapped byte count, or 0 for C-heap blocks; `rw_block_free` needs it to
// choose `munmap` or `free`.
void* rw_block_alloc(size_t count, size_t size, size_t* mapped) {
  *mapped = 0;
  if (count == 0 || size == 0) count = size = 1;
  if (count > RW_ALLOC_CAP / size) return nullptr;
  const size_t bytes = count * size;
  if (!RW_MAP_BLOCKS || bytes < RW_MAP_MIN) return std::calloc(count, size);
  // Anonymous mappings start zero-filled, matching `calloc`.
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  *mapped = bytes;
  return p;
}

void rw_block_free(void* p, size_t mapped) {
  if (!p) return;
  if (mapped)
    munmap(p, mapped);
  else
    std::free(p);
}

bool rw_plane::alloc(int r, int c) {
  release();
  if (r <= 0 || c <= 0) return false;
  data = static_cast<float*>(rw_block_alloc(size_t(r) * size_t(c), sizeof(float), &mapped));
  if (!data) return false;
  rows = r;
  cols = c;
  capacity = size_t(r) * size_t(c);
  return true;
}

bool rw_plane::reshape(int r, int c) {
  // Storage is reused while `r * c` fits the capacity, keeping old contents: from 3 x 4 (capacity
  // 12), 2 x 6 reuses it, but 4 x 4 calls `alloc`.
  if (r <= 0 || c <= 0 || size_t(r) * size_t(c) > capacity) return alloc(r, c);
  rows = r;
  cols = c;
  return true;
}
