// qtv_utilities.cpp - see qtv_utilities.h.
#include "qtv_utilities.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "utilities.h"

namespace qtv {

namespace {

// Any directory entry of that name: file, folder, link (even a dangling one).
bool entry_exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Compares the last three characters of name, folded to lower case, with ext, so ext must be given
// in lower case with at least three characters; no dot is needed, so "logogif" matches "gif" just
// as "logo.gif" does.
bool ends_with_nocase(const std::string& name, const char* ext) {
  const size_t n = 3;
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char a = static_cast<unsigned char>(name[name.size() - n + i]);
    if (std::tolower(a) != ext[i]) return false;
  }
  return true;
}

}  // namespace

std::string GetDataFolder(const platform::KeyStore& machine, const std::string& program_file) {
  return GetInstallFolder(machine, program_file) + "qtvdata/";
}

std::string MakeUniqueFileName(const std::string& name, const std::string& folder, bool always_number) {
  // UTF-8 never holds a "." inside a multibyte sequence, so a plain scan
  // from the left finds the first one.
  std::string base, ext;
  // The split is at the first dot, so "a.tar.gz" gives base "a" and extension "tar.gz" and numbers
  // as "a1.tar.gz"; a name without a dot leaves both empty.
  size_t dot = name.find('.');
  if (dot != std::string::npos) {
    base = name.substr(0, dot);
    ext = name.substr(dot + 1);
  }
  std::string candidate = folder + name;
  // Example: "photo.jpg" in "/tmp/" gives "/tmp/photo.jpg" when free; when taken, or with
  // always_number, the loop tries "/tmp/photo1.jpg", then "/tmp/photo2.jpg", and so on.
  if (!always_number && !entry_exists(candidate)) return candidate;
  for (long long n = 1;; ++n) {
    candidate = folder + base + std::to_string(n) + "." + ext;
    if (!entry_exists(candidate)) return candidate;
  }
}

int ListTemplateFiles(std::vector<std::string>& names, const std::string& folder) {
  if (folder.empty() || folder.size() >= PATH_MAX) return 0;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  std::string base = folder;
  if (base.back() != '/') base += '/';
  std::vector<std::string> found;
  while (struct dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string full = base + name;
    if (full.size() >= PATH_MAX) continue;
    struct stat st;
    // stat follows links, so a link to a regular file is listed, while folders and dangling links
    // are skipped.
    if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (ends_with_nocase(name, "gif") || ends_with_nocase(name, "wmf") || ends_with_nocase(name, "emf"))
      found.push_back(name);
  }
  closedir(dir);
  // Only this folder's names are sorted, by byte value (upper case before lower), then appended
  // after whatever names already held.
  std::sort(found.begin(), found.end());
  names.insert(names.end(), found.begin(), found.end());
  return 1;
}

std::vector<std::string> SplitParameters(const std::string& parameters) {
  std::vector<std::string> args;
  std::string cur;
  bool in_arg = false, quoted = false;
  for (char c : parameters) {
    if (c == '"') {
      // A quote only toggles quoting and is never copied, but it marks an argument as started: ""
      // alone yields one empty argument, and x"y z"w yields the single argument xy zw.
      quoted = !quoted;
      in_arg = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_arg) args.push_back(cur);
      cur.clear();
      in_arg = false;
    } else {
      cur += c;
      in_arg = true;
    }
  }
  // Example: a "b c"  d gives the three arguments a, b c and d; an unclosed quote runs to the end
  // as one argument.
  if (in_arg) args.push_back(cur);
  return args;
}

int ShellOpen(platform::Launcher& launcher, const std::string& file, const std::string& parameters) {
  if (file.empty()) return 0;
  return StartProgram(launcher, file, SplitParameters(parameters));
}

int ShellOpenQuoted(platform::Launcher& launcher, const std::string& file, const std::string& parameter) {
  if (file.empty()) return 0;
  std::vector<std::string> args;
  if (!parameter.empty()) args.push_back(parameter);
  return StartProgram(launcher, file, args);
}

int ShellOpenFile(platform::Launcher& launcher, const std::string& file) {
  // The global qualifier is needed: unqualified, the name would resolve to this function inside
  // qtv and call itself.
  return ::ShellOpenFile(launcher, file);
}

}  // namespace qtv
