// Whole-file writes of the image file layer over an existing or new file.
#pragma once

#include <string>
#include <string_view>

// Writes bytes to path through a temporary file in the same folder renamed
// into place, so a failure leaves an old file as it was and no partial file
// behind. An existing file keeps its permission bits (a new one gets 0644);
// a symbolic link stays and the file it names is replaced. An existing file
// that may not be written (read-only for the user) is refused, as opening it
// for writing would be. True when the file was written.
bool ReplaceFileContents(const std::string& path, std::string_view bytes);
