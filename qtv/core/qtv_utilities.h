// qtv_utilities.h - the photo builder's own small helpers: its data folder,
// unique names for temporary pictures, the list of picture templates, and
// starting a program or opening a document. No command string is ever
// built: parameters reach the started program as an argument list.
#pragma once

#include <string>
#include <vector>

#include "key_store.h"

namespace platform {
class Launcher;
}

namespace qtv {

// The install folder followed by "qtvdata/" (`build/qtvdata/` for
// `build/bin/qtv`).
std::string GetDataFolder(const platform::KeyStore& machine, const std::string& program_file);

// folder + name when `always_number` is false and nothing of that name is in
// the folder (any directory entry counts as taken); otherwise
// folder + base + n + "." + extension for the first free n from 1. The name
// is split at its first "."; a name without one numbers as "" + n + ".".
// The folder is used as given (callers pass one ending in "/").
std::string MakeUniqueFileName(const std::string& name, const std::string& folder, bool always_number);

// Appends, sorted by name, the regular files of `folder` whose last three
// characters are "gif", "wmf" or "emf" without regard to ASCII case. 0 for a
// missing folder or a path too long, else 1.
int ListTemplateFiles(std::vector<std::string>& names, const std::string& folder);

// Starts `file` with `parameters` split at blanks into separate arguments
// (a part in double quotes stays one argument, without its quotes). An
// empty file gives 0; 1 when the program started.
int ShellOpen(platform::Launcher& launcher, const std::string& file, const std::string& parameters = "");
// Starts `file` with `parameter` as exactly one argument, whatever blanks or
// quotes it holds; an empty parameter passes none.
int ShellOpenQuoted(platform::Launcher& launcher, const std::string& file, const std::string& parameter = "");
// Opens a document with the desktop's opener; 1 when it started.
int ShellOpenFile(platform::Launcher& launcher, const std::string& file);

// The argument list ShellOpen makes of a parameter string.
std::vector<std::string> SplitParameters(const std::string& parameters);

}  // namespace qtv
