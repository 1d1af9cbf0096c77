// Whole-file writes of the image file layer over an existing or new file.
#pragma once

#include <string>
#include <string_view>

// Writes bytes to path by the suite's file rule (base_file.h): a temporary
// file in the same folder renamed into place, so a failure leaves an old
// file as it was and no partial file behind. An existing file keeps its
// permission bits less set-id (a new one gets 0666 less the creation mask); a
// symbolic link stays and the file it names is replaced; a read-only file is
// refused. True when the file was written.
bool ReplaceFileContents(const std::string& path, std::string_view bytes);
