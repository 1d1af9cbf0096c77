// rwm_embed_file.cpp: embedding entry points. Reads the BMP, refuses an
// image that already carries a mark of the owner key, embeds, checks that
// the new mark reads back as the same label, and writes the result.
#include "rwm.h"
#include "rwm_internal.h"

#include <cstring>
#include <new>

int rwm_embed_pixels(uint8_t* pixels, int planes, int width, int height,
                     const uint8_t owner_key[8], const uint8_t label[2])
{
    if (!pixels || !owner_key || !label) return 513;
    if (planes != 1 && planes != 3) return 509;
    try {
        const int layout = planes == 1 ? 0 : 1;
        uint8_t scratch[2] = {0, 0};
        int r = rwd_detect_keyed(pixels, planes, width, height, layout, owner_key, scratch, 0);
        if (r == 551 || r == 553) return 512;
        if (r == 103) return 103;
        r = rwe_embed_keyed(pixels, planes, width, height, layout, owner_key, label, 0x20);
        if (r != 0 && r != 554) return r;
        uint8_t back[2] = {0, 0};
        r = rwd_detect_keyed(pixels, planes, width, height, layout, owner_key, back, 0);
        if (r == 103) return 103;
        if (r != 551 || back[0] != label[0] || back[1] != label[1]) return 511;
        return 0;
    } catch (const std::bad_alloc&) {
        return 103;
    }
}

int rwm_embed_file(rwm_embed_args args)
{
    if (!args.in_path || !args.out_path || !args.owner_key || !args.label) return 513;
    uint8_t* px = nullptr;
    int planes = 0, w = 0, h = 0, xr = 0, yr = 0;
    if (bmpio_read(&px, &planes, &w, &h, &xr, &yr, args.in_path) != 0) return 509;
    rw_buf<uint8_t> hold;
    hold.p = px;
    if (planes != 1 && planes != 3) return 509;
    int r = rwm_embed_pixels(px, planes, w, h, args.owner_key, args.label);
    if (r) return r;
    if (bmpio_write(px, planes, w, h, xr, yr, args.out_path) != 0) return 510;
    return 0;
}
