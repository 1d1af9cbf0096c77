// rwm_common.cpp: working-memory helpers and the tile admission rule that
// embedding and detection share.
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
    if (r <= 0 || c <= 0) return false;
    data = static_cast<float*>(rw_calloc(size_t(r) * size_t(c), sizeof(float)));
    if (!data) return false;
    rows = r;
    cols = c;
    return true;
}

// Entry rows of the tile's cell row 'index': the first cell row is entered
// at pixel offset o = phase mod 8 and admits entries ceil(o/2) up to but
// excluding floor(min(extent - (o mod 2), 8) / 2); a later cell row starting
// at tile row r admits entries 0 up to floor(min(extent - r, 8) / 2).
rw_span rw_admitted(int phase, int extent, int index)
{
    int o = phase & 7;
    rw_span s;
    if (index == 0) {
        int lim = extent - (o & 1);
        if (lim > 8) lim = 8;
        s.j0 = (o + 1) / 2;
        s.j1 = lim > 0 ? lim / 2 : 0;
        s.base = -o;
    } else {
        int r = 8 * index - o;
        int lim = extent - r;
        if (lim > 8) lim = 8;
        s.j0 = 0;
        s.j1 = lim > 0 ? lim / 2 : 0;
        s.base = r;
    }
    if (s.j1 < s.j0) s.j1 = s.j0;
    return s;
}
