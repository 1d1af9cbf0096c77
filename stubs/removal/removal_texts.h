// removal_texts.h - the result texts the removal program prints, the same
// texts the watermark tool shows in its removal list, keyed by engine code.
#pragma once

#include <cstddef>

#include "jvs_texts.h"

namespace removal {

// Code for "no usable removal program": the program carries no key record
// (or an unreadable one) behind its stub.
constexpr int kNoKeyRecord = JVS_NO_REMOVAL_PROGRAM;

// Writes the UTF-8 result text for `code` into `buf` (always terminated).
void result_text(int code, char* buf, size_t buf_size);

}  // namespace removal
