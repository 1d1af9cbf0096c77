// removal_texts.cpp - the removal program's texts: the removal list of the
// watermark tool's one code-to-text table (jvs_texts.h).
#include "removal_texts.h"

#include "jvs_texts.h"

namespace removal {

void result_text(int code, char* buf, size_t buf_size) {
  jvs_result_text(code, JVS_LIST_REMOVAL, buf, buf_size);
}

}  // namespace removal
