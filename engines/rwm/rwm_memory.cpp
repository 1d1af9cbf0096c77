// rwm_memory.cpp: working-memory helpers of both halves (capped calloc,
// float planes).
#include "rwm_internal.h"

void* rw_calloc(size_t count, size_t size)
{
    if (count == 0 || size == 0) count = size = 1;
    if (count > RW_ALLOC_CAP / size) return nullptr;
    return std::calloc(count, size);
}

bool rw_plane::alloc(int r, int c)
{
    std::free(data);
    data = nullptr;
    rows = cols = 0;
    capacity = 0;
    if (r <= 0 || c <= 0) return false;
    data = static_cast<float*>(rw_calloc(size_t(r) * size_t(c), sizeof(float)));
    if (!data) return false;
    rows = r;
    cols = c;
    capacity = size_t(r) * size_t(c);
    return true;
}

bool rw_plane::reshape(int r, int c)
{
    if (r <= 0 || c <= 0 || size_t(r) * size_t(c) > capacity) return alloc(r, c);
    rows = r;
    cols = c;
    return true;
}
