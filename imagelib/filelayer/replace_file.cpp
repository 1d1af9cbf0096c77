// Whole-file writes of the image file layer: the suite's file rule.
#include "replace_file.h"

#include "base_file.h"

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
  return base_replace_file(path.c_str(), bytes.data(), bytes.size(), BASE_MODE_KEEP) == BASE_WRITE_OK;
}
