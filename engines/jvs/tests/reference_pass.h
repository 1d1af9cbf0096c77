// The stamp passes as they were before they learned to copy unchanged
// blocks as bit runs: every component (stamping) or the stamped component
// (removal) held in a full coefficient store, stamped there and re-encoded
// block by block. Kept for the tests only, as the measure the copying passes
// must meet byte for byte (plane_test.cpp).
#pragma once

#include "jsc.h"

namespace ref {

int process_embed(const uint8_t* jpeg, size_t len, const uint8_t* const* rows, uint32_t W, uint32_t H,
                  const uint8_t key[8], jsc_pass* pass, jvs_buffer* out);
int process_unstamp(const uint8_t* jpeg, size_t len, const uint8_t* const* rows, uint32_t W, uint32_t H,
                    const uint8_t key[8], jsc_pass* pass, jvs_buffer* out);
int process_verify(const uint8_t* jpeg, size_t len, const uint8_t key[8], jsc_pass* pass,
                   const uint8_t* const* rows, uint32_t W, uint32_t H);

}  // namespace ref
