// removal_engine.h - the three calls the removal program makes into the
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

// 0 when the record belongs to the JPEG, else the engine's code for why not
// (203 for another image; codec codes for an unusable JPEG; 1016 for a
// stored colour the engine does not know).
int record_matches(const uint8_t* record, size_t size, const uint8_t* jpeg, size_t jpeg_size);

// Removes the stamp from the JPEG into `out`; the engine's code (0 on
// success).
int remove_stamp(const uint8_t* record, size_t size, const uint8_t* jpeg, size_t jpeg_size, stub::Bytes* out);

}  // namespace removal
