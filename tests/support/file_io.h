// file_io.h - whole files, fixture and program paths for tests.
//
// Reads and writes fail the running test when the file cannot be opened or
// written, and answer empty / false; a test never mistakes a missing file
// for an empty one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace suite_test {

using Bytes = std::vector<uint8_t>;

Bytes read_file(const std::string& path);
std::string read_text(const std::string& path);

// Creates or truncates path (new files get 0644 less the creation mask) and writes
// the data; with `mode`, the file gets that mode afterwards.
bool write_file(const std::string& path, const Bytes& data);
bool write_file(const std::string& path, std::string_view text);
bool write_file(const std::string& path, const Bytes& data, unsigned mode);

// True when something, even a dangling link, has that name.
bool file_exists(const std::string& path);
// Names in a folder, sorted.
std::vector<std::string> list_folder(const std::string& path);

// A fixture of the test's module: $SUITE_SRC_DIR/relative. Tests run in
// the build tree; suite_add_test passes the module's test source folder.
std::string source_path(std::string_view relative);
// A program of the build: $SUITE_BIN_DIR/bin/name.
std::string built_program(std::string_view name);

}  // namespace suite_test
