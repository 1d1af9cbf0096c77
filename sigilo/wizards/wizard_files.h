// wizard_files.h - the base file rule (base_file.h) over std::string for the
// wizard cores' text, program and picture files: capped reads of regular
// files and whole-file replacement through a temporary file renamed into
// place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base_file.h"

namespace sigilo {

// Bytes [offset, end) of the regular file at `path`, at most `cap` of them:
// a base_read_result. `out` is empty unless the result is BASE_READ_OK.
int read_regular_file(const std::string& path, std::uint64_t offset, std::size_t cap, std::string& out);

// Replaces (or creates) `path` with `bytes`, mode `mode` (or BASE_MODE_KEEP);
// true when written, else the old file stays as it was.
bool write_whole(const std::string& path, std::string_view bytes, int mode);

// For outputs that other writers fill by name (a copy, the codec's JPEG
// writer, the stamping engine): an empty temporary file of the base rule
// for `target`, or "" when none can be made ...
std::string make_temp_for(const std::string& target);
// ... and its move over `target` (existing mode kept; a link, a non-file
// or a read-only target refused): base's result (BASE_WRITE_LINK for a
// link at the name, which callers report as a name problem). When it
// failed, the temporary file is gone and `target` is as it was.
int replace_with_temp(const std::string& temp, const std::string& target);

// A temporary file for `target` holding `bytes` with mode `mode`, ready for
// a move; "" when it could not be written (nothing left behind).
std::string write_temp_for(const std::string& target, std::string_view bytes, int mode);

// Moves two finished temporary files over their targets as one pair
// (base_replace_pair: the picture keeps an existing file's mode or takes
// the creation mask, the second file by `mode2`, BASE_MODE_KEEP_PROGRAM for
// a program). base's result; *failed names the target it is about. A kill
// between the two moves is put right by the next write in the folder.
int move_pair_into_place(const std::string& temp1, const std::string& target1, const std::string& temp2,
                         const std::string& target2, int mode2, int* failed);

}  // namespace sigilo
