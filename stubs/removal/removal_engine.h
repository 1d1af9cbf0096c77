// removal_engine.h - the two calls the removal program makes into the
// visible-stamp engine's removal half, over a key record and a stamped JPEG
// held in memory.
#pragma once

#include "stub_io.h"

#include <cstddef>
#include <cstdint>

namespace removal {

// Deciphers and validates a key record as the engine's removal does (the
// reader's codes, then 1016, 1014, 1017, 1015 for a stored colour, density,
// zoom or position it does not accept); on 0 the kept source name
// (NUL-terminated) is in `name`.
int check_record(const uint8_t* record, size_t size, char name[256]);

// Removes the stamp from the JPEG into `out` in one pass over the image;
// the engine's code (0 or 251 on success). *matched is false when the
// record does not belong to the JPEG or the JPEG is unusable, the code then
// saying why (203 for another image; codec codes); true once the record was
// found to belong to it, whatever the removal then gave.
int remove_stamp(const uint8_t* record, size_t size, const uint8_t* jpeg, size_t jpeg_size, stub::Bytes* out,
                 bool* matched);

}  // namespace removal
