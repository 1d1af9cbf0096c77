// utilities.cpp - shared path, folder, file and number helpers.
#include "utilities.h"

#include "base_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <filesystem>

#include "file_safety.h"
#include "launcher.h"
#include "prompter.h"

namespace {

// Key name looked up in the machine store. GetInstallFolder reads its "Top" value, and it is also
// the first key GetPageEditorFolder tries.
constexpr const char* kFamilyKey = "SOFTWARE\\Tovra\\Corvel\\7.0";

// Index of the first character of the file name (after the last "/").
size_t name_start(const std::string& path) {
  // With no "/" the whole path is the name, so "pic.bmp" gives 0 and "/a/pic.bmp" gives 3.
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// Index of the extension's dot within the name, or npos.
size_t ext_start(const std::string& path) {
  size_t dot = path.find_last_of('.');
  // A dot that lies before the name belongs to a folder, so "/a.b/c" has no extension. A leading
  // dot still counts, so ".rc" gives the extension ".rc" and an empty title.
  if (dot == std::string::npos || dot < name_start(path)) return std::string::npos;
  return dot;
}

// Takes its argument by value, so callers can pass a temporary and get back a copy ending in "/".
// An empty string stays empty.
std::string with_slash(std::string s) {
  AddTrailingBackslash(s);
  return s;
}

bool lower_equal(const std::string& a, const std::string& b) { return platform::names_equal(a, b); }

}  // namespace

// ---- CRegKeyReader ---------------------------------------------------------

void CRegKeyReader::Open(const platform::KeyStore& store, const std::string& subkey) {
  // A missing subkey leaves any earlier store and key in place, so QueryString keeps answering
  // from them.
  if (!store.key_exists(subkey)) return;
  store_ = &store;
  key_ = subkey;
}

long CRegKeyReader::QueryString(std::string& out, const std::string& name) const {
  // 2 is returned when nothing was opened, and also when the value is absent or is not a string.
  if (!store_) return 2;
  std::optional<platform::RegValue> v = store_->get(key_, name);
  if (!v || v->type != platform::RegValue::Type::string) return 2;
  // Only the text before the first NUL is kept, so a stored terminator never reaches the caller.
  out = v->data.substr(0, v->data.find('\0'));
  return 0;
}

long CRegKeyReader::Close() {
  store_ = nullptr;
  key_.clear();
  return 0;
}

// ---- Path parts ------------------------------------------------------------

std::string GetImageFileName(const std::string& path) { return path.substr(name_start(path)); }

std::string GetImageFileTitle(const std::string& path) {
  size_t s = name_start(path), e = ext_start(path);
  // The length is measured from the start of the name. For "/d/pic.bmp", s=3 and e=6, which gives
  // "pic".
  return path.substr(s, e == std::string::npos ? std::string::npos : e - s);
}

std::string GetFolderOfPath(const std::string& path) { return path.substr(0, name_start(path)); }

std::string GetDriveOfPath(const std::string&) { return {}; }

std::string GetExtensionOfPath(const std::string& path) {
  size_t e = ext_start(path);
  return e == std::string::npos ? std::string() : path.substr(e);
}

std::string GetCompanionExePath(const std::string& path) { return GetPathNoExtension(path) + ".exe"; }

std::string GetPathNoExtension(const std::string& path) {
  size_t e = ext_start(path);
  return e == std::string::npos ? path : path.substr(0, e);
}

void AddTrailingBackslash(std::string& path) {
  if (!path.empty() && path.back() != '/') path += '/';
}

void RemoveTrailingBackslash(std::string& path) {
  if (!path.empty() && path.back() == '/') path.pop_back();
}

// ---- Folders ---------------------------------------------------------------

std::string GetInstallFolder(const platform::KeyStore& machine, const std::string& program_file) {
  // A "Top" value in the store wins over anything derived from the program path.
  std::string top = machine.get_string(kFamilyKey, "Top");
  if (!top.empty()) return with_slash(top);
  std::string folder = GetFolderOfPath(program_file);
  std::string bare = folder;
  RemoveTrailingBackslash(bare);
  // For example, "/opt/t/bin/prog" gives the folder "/opt/t/bin/" and the bare path "/opt/t/bin".
  // Its name is "bin", so the result is "/opt/t/". The slash is removed first because
  // GetImageFileName of "/opt/t/bin/" would be empty.
  if (GetImageFileName(bare) == "bin") return GetFolderOfPath(bare);
  return folder;
}

namespace {

// The fallbacks shared by the documents and application-data folders.
std::string fallback_folder(const std::string& install_folder) {
  if (!install_folder.empty()) {
    std::string home = with_slash(install_folder) + "home/";
    struct stat st;
    // Creation is only tried when the path is missing. A failed mkdir is not detected, and the
    // path is returned anyway.
    if (stat(home.c_str(), &st) != 0) mkdir(home.c_str(), 0755);
    return home;
  }
  char cwd[PATH_MAX];
  // When the working folder cannot be read either, the relative "./" is used.
  if (!getcwd(cwd, sizeof cwd)) return "./";
  return with_slash(cwd);
}

}  // namespace

std::string GetMyDocumentsFolder(const platform::UserFolders& folders, const std::string& install_folder) {
  std::string docs = platform::xdg_documents_dir(folders);
  // Home is the next choice when the user dirs file gives nothing.
  if (docs.empty()) docs = folders.home;
  if (!docs.empty()) return with_slash(docs);
  return fallback_folder(install_folder);
}

std::string GetAppDataFolder(const platform::UserFolders& folders, const std::string& install_folder) {
  if (!folders.data_home.empty()) {
    struct stat st;
    // An existing entry of any type is used as it is, a symlink included, since lstat does not
    // follow links. Only a missing one is created private.
    if (lstat(folders.data_home.c_str(), &st) == 0 || platform::ensure_private_folder(folders.data_home))
      return with_slash(folders.data_home);
  }
  return fallback_folder(install_folder);
}

std::string GetTempFolder(const platform::UserFolders& folders) {
  if (folders.cache_home.empty()) return {};
  // Both levels must pass. If the parent Tovra folder cannot be made private, the temp folder
  // itself is never created.
  std::string path = folders.temp_folder_path();
  // Both levels private: the Tovra folder holds nothing shared either.
  if (!platform::ensure_private_folder(GetFolderOfPath(path)) || !platform::ensure_private_folder(path))
    return {};
  return with_slash(path);
}

std::string GetSecretPageFolder(const platform::UserFolders& folders) {
  // The temp folder is used both when there is no runtime folder and when its tovra-pages folder
  // cannot be made private.
  if (!folders.runtime_dir.empty()) {
    const std::string path = folders.runtime_dir + "/tovra-pages";
    if (platform::ensure_private_folder(path)) return with_slash(path);
  }
  return GetTempFolder(folders);
}

int IsFolder(const std::string& path) {
  std::string p = path;
  // One trailing "/" is dropped, so "/tmp/" is checked as "/tmp". The root "/" keeps its slash.
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p.empty()) return 0;
  struct stat st;
  // stat follows symlinks, so a link to a folder counts as a folder.
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

// ---- Installed programs ----------------------------------------------------

std::string GetNetscapePath(const platform::KeyStore& machine) {
  // The empty value name reads the key's default value.
  std::string browser =
      machine.get_string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Netscape.exe", "");
  if (!browser.empty()) return browser;
  return platform::find_program("xdg-open");
}

std::string GetPageEditorFolder(const platform::KeyStore& machine, bool try_version_5) {
  const char* keys[] = {"SOFTWARE\\Tovra\\Corvel\\7.0", "SOFTWARE\\Tovra\\Corvel\\6.0",
                        "SOFTWARE\\Tovra\\Corvel\\5.0"};
  // Keys are tried newest first. The 5.0 key at index 2 is reached only when try_version_5 is set.
  size_t count = try_version_5 ? 3 : 2;
  for (size_t i = 0; i < count; ++i) {
    std::string top = machine.get_string(keys[i], "Top");
    if (!top.empty()) return with_slash(top);
  }
  return {};
}

std::string GetPageEditorExe(const platform::KeyStore& machine, bool try_version_5) {
  std::string folder = GetPageEditorFolder(machine, try_version_5);
  // The folder already ends in "/", so the result is, for example, "/opt/t/bin/crvpage".
  return folder.empty() ? std::string() : folder + "bin/crvpage";
}

std::string GetPhotoToolExe(const platform::KeyStore& machine) {
  const char* keys[] = {"SOFTWARE\\Tovra\\FTR\\3.5", "SOFTWARE\\Tovra\\FTR\\3.0",
                        "SOFTWARE\\Tovra\\FTR\\2.0"};
  for (const char* k : keys) {
    std::string dir = machine.get_string(k, "Install Directory");
    // Keys are tried newest first, and the first nonempty directory wins.
    if (!dir.empty()) return dir + "/fotx";
  }
  return {};
}

// ---- Files -----------------------------------------------------------------

long long GetFileByteSize(const std::string& path) {
  struct stat st;
  // stat follows symlinks. Folders, devices and failed calls all give -1, which keeps them apart
  // from an empty file (0).
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

int FileExists(const std::string& path) {
  // O_NONBLOCK keeps the open from hanging on a FIFO with no writer. Anything that opens and is
  // not a folder gives 1.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return 0;
  struct stat st;
  bool file = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  close(fd);
  return file ? 1 : 0;
}

void DeleteFileForce(const std::string& path) {
  struct stat st;
  // lstat is used so that a symlink is examined itself, not its target.
  if (path.empty() || lstat(path.c_str(), &st) != 0) return;
  if (S_ISLNK(st.st_mode)) {
    unlink(path.c_str());
    return;
  }
  if (!S_ISREG(st.st_mode)) return;
  // O_NOFOLLOW and the fstat below confirm that what was opened is itself a regular file before
  // its mode is changed.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return;
  // The mode changes only for a file owned by the effective user. The unlink below is tried in
  // every case.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) fchmod(fd, 0600);
  close(fd);
  unlink(path.c_str());
}

namespace {

// A null prompter silences reporting. errno picks among the not-found, access, no-space and
// generic messages.
void report_file_error(platform::Prompter* prompter, const std::string& path, int err) {
  if (!prompter) return;
  std::string text;
  if (err == ENOENT)
    text = platform::format_message("%s が見つかりません。", {path});
  else if (err == EACCES || err == EPERM)
    text = platform::format_message("%s にアクセスできません。", {path});
  else if (err == ENOSPC)
    text = platform::format_message("%s を書き込むための空き領域がありません。", {path});
  else
    text = platform::format_message("%s の読み書き中にエラーが発生しました。", {path});
  prompter->ask(
      {platform::kLiteralText, text, platform::PromptButtons::ok, platform::PromptIcon::exclamation});
}

}  // namespace

int CopyFileBlocks(const std::string& from, const std::string& to, platform::Prompter* prompter) {
  // Identical names give 0 without any report.
  if (from == to) return 0;
  std::error_code ec;
  // Two names of one file (a symlink, a hard link, "./a"): copying would
  // truncate the source.
  if (std::filesystem::equivalent(from, to, ec) && !ec) return 0;

  // Only a regular file is copied; a FIFO or device is refused unopened
  // for reading, so the copy never waits on one.
  int in = -1;
  // The errno left by the failed open is reported against the source path.
  if (base_open_read(from.c_str(), &in) != BASE_READ_OK) {
    report_file_error(prompter, from, errno);
    return 0;
  }
  // Block by block into a temporary file beside the target, so neither
  // the size of the file nor a failure half-way can do harm.
  int read_error = 0;
  // An existing file keeps its bits, a new one takes the creation mask.
  bool ok = platform::write_file_atomic_with(to, mode_t(BASE_MODE_KEEP), [&](int out) {
    char buf[65536];
    for (;;) {
      ssize_t n = read(in, buf, sizeof buf);
      // An interrupted read is retried rather than treated as an error.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // The read error is saved separately because a failed write also makes the callback return
        // false. The two cases are told apart after the write.
        read_error = errno;
        return false;
      }
      // At end of input the callback succeeds, and the temporary file is put in place.
      if (n == 0) return true;
      if (!base_write_all(out, buf, static_cast<size_t>(n))) return false;
    }
  });
  // errno is captured at once because the close below may change it.
  int write_error = errno;
  close(in);
  if (read_error) {
    report_file_error(prompter, from, read_error);
    return 0;
  }
  if (!ok) {
    // If errno was left at 0, EIO is used so that the generic message is shown.
    report_file_error(prompter, to, write_error ? write_error : EIO);
    return 0;
  }
  return 1;
}

int RenameFileSafe(const std::string& from, const std::string& to) {
  // The result is 1 only when rename_no_replace returns 0.
  return platform::rename_no_replace(from, to) == 0 ? 1 : 0;
}

int ListBmpFiles(std::vector<std::string>& names, const std::string& folder) {
  return ListFilesByExt(names, folder, "bmp");
}

int ListFilesByExt(std::vector<std::string>& names, const std::string& folder, const std::string& ext) {
  // Empty paths and paths of PATH_MAX or more are refused before opendir.
  if (folder.size() >= PATH_MAX || folder.empty()) return 0;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  std::string base = with_slash(folder);
  std::vector<std::string> found;
  while (struct dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string full = base + name;
    struct stat st;
    // Entries whose stat fails, such as dangling symlinks, are not skipped here and can still
    // match.
    if (stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    if (full.size() >= PATH_MAX || name.size() < ext.size()) continue;
    // Only the last ext.size() characters are compared, so with "bmp" both "a.bmp" and "abmp"
    // match. No dot is required.
    if (lower_equal(name.substr(name.size() - ext.size()), ext)) found.push_back(name);
  }
  closedir(dir);
  // Only the names found here are sorted. They go after whatever names already held.
  std::sort(found.begin(), found.end());
  names.insert(names.end(), found.begin(), found.end());
  return 1;
}

int DeleteFolderFiles(const std::string& folder) {
  if (folder.empty() || folder.size() >= PATH_MAX) return 0;
  std::string p = folder;
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  // O_NOFOLLOW makes a symlinked folder fail to open, so it gives 0.
  int dfd = open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dfd < 0) return 0;
  struct stat st;
  // The folder must belong to the effective user.
  if (fstat(dfd, &st) != 0 || st.st_uid != geteuid()) {
    close(dfd);
    return 0;
  }
  DIR* dir = fdopendir(dfd);
  if (!dir) {
    close(dfd);
    return 0;
  }
  std::vector<std::string> victims;
  while (struct dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // With AT_SYMLINK_NOFOLLOW, a symlink to a folder is kept and unlinked as a link. A name whose
    // fstatat fails is kept as well.
    if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) continue;
    victims.push_back(name);
  }
  // Names are gathered first and unlinked afterwards, so removal happens after readdir has
  // finished. Unlink failures are ignored.
  for (const std::string& name : victims) unlinkat(dirfd(dir), name.c_str(), 0);
  closedir(dir);
  // rmdir succeeds only when nothing, such as a subfolder, remains. 1 is returned either way.
  rmdir(p.c_str());
  return 1;
}

// ---- Program start ---------------------------------------------------------

int StartProgram(platform::Launcher& launcher, const std::string& program,
                 const std::vector<std::string>& args) {
  if (program.empty()) return 0;
  // Any nonzero value from the launcher counts as started.
  return launcher.start(program, args) != 0 ? 1 : 0;
}

int ShellOpenFile(platform::Launcher& launcher, const std::string& file) {
  if (file.empty()) return 0;
  return launcher.open(file) != 0 ? 1 : 0;
}

// ---- Text and numbers ------------------------------------------------------

void SplitLines(std::vector<std::string>& lines, const std::string& text) {
  size_t pos = 0;
  for (;;) {
    // Only "\r\n" splits lines. "a\r\nb" gives "a" and "b", while a lone "\n" stays inside its
    // line.
    size_t sep = text.find("\r\n", pos);
    if (sep == std::string::npos) break;
    lines.push_back(text.substr(pos, sep - pos));
    pos = sep + 2;
  }
  // A final empty piece is dropped, so "a\r\n" gives just "a" and "" adds nothing.
  if (pos < text.size()) lines.push_back(text.substr(pos));
}

int RoundToNearest(double x) {
  double whole = std::trunc(x);
  // For example, 2.5 has whole 2 and fraction 0.5, giving 3, while 2.49 gives 2.
  return static_cast<int>(whole) + (x - whole >= 0.5 ? 1 : 0);
}

int RoundUp(double x) {
  double whole = std::trunc(x);
  // Any nonzero fraction adds one, so 2.01 gives 3 and 2.0 gives 2.
  return static_cast<int>(whole) + (x - whole != 0.0 ? 1 : 0);
}
