// utilities.h - path, folder, installed-program, file-list, copy/delete,
// program start and rounding helpers shared by the programs.
//
// Linux meanings: paths are UTF-8 with "/" separators and no drive letters
// (so GetDriveOfPath is always empty); the "trailing backslash" helpers
// work on "/"; folders are XDG folders; installed programs are looked up in
// the read-only machine store; the registry keys keep their names there.
// Every name returned for a folder ends with "/".
#pragma once

#include <string>
#include <vector>

#include "key_store.h"
#include "user_folders.h"

namespace platform {
class Launcher;
class Prompter;
}  // namespace platform

// ---- Machine-store reader --------------------------------------------------

// Holder of at most one open key of a store (machine or user).
class CRegKeyReader {
 public:
  CRegKeyReader() = default;
  virtual ~CRegKeyReader() = default;
  // Holds `subkey` of `store` when it exists; otherwise keeps what it held.
  void Open(const platform::KeyStore& store, const std::string& subkey);
  // The string value `name` into `out` (unchanged on failure); 0 on success,
  // 2 (not found) otherwise, as the registry reports it.
  long QueryString(std::string& out, const std::string& name) const;
  long Close();

 private:
  const platform::KeyStore* store_ = nullptr;
  std::string key_;
};

// ---- Path parts ------------------------------------------------------------

std::string GetImageFileName(const std::string& path);     // name.ext
std::string GetImageFileTitle(const std::string& path);    // name
std::string GetFolderOfPath(const std::string& path);      // /dir/ (as in the path)
std::string GetDriveOfPath(const std::string& path);       // always empty
std::string GetExtensionOfPath(const std::string& path);   // .ext, or empty
std::string GetCompanionExePath(const std::string& path);  // /dir/name.exe
std::string GetPathNoExtension(const std::string& path);   // /dir/name

void AddTrailingBackslash(std::string& path);     // appends "/" unless there
void RemoveTrailingBackslash(std::string& path);  // removes one final "/"

// ---- Folders ---------------------------------------------------------------

// The family folder: "Top" of "Software\Tovra\Corvel\7.0" in the machine
// store; else the folder above the program's own "bin/" folder, or the
// program's folder when it does not lie in one named "bin".
std::string GetInstallFolder(const platform::KeyStore& machine, const std::string& program_file);
// The documents folder (XDG user dirs, else home); when there is no home:
// the install folder followed by "home/", created when missing; when even
// that is empty, the current folder.
std::string GetMyDocumentsFolder(const platform::UserFolders& folders, const std::string& install_folder);
// The application-data folder ($XDG_DATA_HOME), created 0700 when missing;
// the same fallbacks as the documents folder.
std::string GetAppDataFolder(const platform::UserFolders& folders, const std::string& install_folder);
// The private temporary folder (0700, the user's, never a symlink), created
// on first use; empty when it cannot be made safe.
std::string GetTempFolder(const platform::UserFolders& folders);
// The folder of pages that carry a secret (the album upload pages hold the
// member's password in their links): the private folder (0700, the user's,
// never a symlink) runtime_dir/tovra-pages when the user has a runtime
// folder, which lives in memory and is the user's alone; else (also when
// that folder cannot be made safe) the private temporary folder. Ends in
// "/"; empty when neither can be made safe.
std::string GetSecretPageFolder(const platform::UserFolders& folders);
int IsFolder(const std::string& path);

// ---- Installed programs ----------------------------------------------------

// The browser: the default value of the "App Paths\Netscape.exe" key of the
// machine store, else the desktop's opener (xdg-open); empty when neither.
std::string GetNetscapePath(const platform::KeyStore& machine);
// "Top" of the first of "SOFTWARE\Tovra\Corvel\7.0", "...\6.0" (and, for
// qtv, "...\5.0") that gives one; with a trailing "/".
std::string GetPageEditorFolder(const platform::KeyStore& machine, bool try_version_5 = false);
std::string GetPageEditorExe(const platform::KeyStore& machine,
                             bool try_version_5 = false);        // folder + "bin/crvpage"
std::string GetPhotoToolExe(const platform::KeyStore& machine);  // "Install Directory" + "/fotx"

// ---- Files -----------------------------------------------------------------

long long GetFileByteSize(const std::string& path);  // -1 when no regular file
int FileExists(const std::string& path);             // 1 for a readable regular file (never a folder)
// Removes a file after making it writable for its owner. A symlink is
// removed itself, its target untouched; folders are left alone.
void DeleteFileForce(const std::string& path);
// Copies `from` to `to` (through a temporary file renamed into place, so a
// failure leaves no partial target). 0 without touching anything when the
// two name one file; a file error is shown through `prompter` and gives 0.
int CopyFileBlocks(const std::string& from, const std::string& to, platform::Prompter* prompter);
// Renames without ever replacing an existing file; 1 on success.
int RenameFileSafe(const std::string& from, const std::string& to);

int ListBmpFiles(std::vector<std::string>& names, const std::string& folder);
// Appends, sorted by name, the names of the entries of `folder` (not its
// subfolders, and no folders) whose last three characters equal `ext`
// without regard to ASCII case. 0 for a missing folder or a path too long.
int ListFilesByExt(std::vector<std::string>& names, const std::string& folder, const std::string& ext);
// Removes every entry of `folder` that is not a folder (symlinks
// themselves, never their targets), then the folder when empty. 0 when the
// folder is missing, a symlink or not the user's.
int DeleteFolderFiles(const std::string& folder);

// ---- Program start ---------------------------------------------------------

// Starts a program with an argument list (never a shell); 1 when it started.
int StartProgram(platform::Launcher& launcher, const std::string& program,
                 const std::vector<std::string>& args);
// Opens a document or URL with the desktop's opener; 1 when it started.
int ShellOpenFile(platform::Launcher& launcher, const std::string& file);

// ---- Text and numbers ------------------------------------------------------

void SplitLines(std::vector<std::string>& lines, const std::string& text);
int RoundToNearest(double x);
int RoundUp(double x);
