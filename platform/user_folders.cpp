// user_folders.cpp - XDG folders of the user.
#include "user_folders.h"

#include <climits>
#include <cstdlib>
#include <sstream>
#include <pwd.h>
#include <unistd.h>

#include "file_safety.h"

namespace platform {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// An XDG variable counts only when it holds an absolute path.
std::string xdg(const char* name, const std::string& home, const char* below_home) {
  std::string v = env(name);
  if (!v.empty() && v[0] == '/') return v;
  return home.empty() ? std::string() : home + below_home;
}

}  // namespace

UserFolders UserFolders::from_environment() {
  UserFolders f;
  f.home = env("HOME");
  if (f.home.empty()) {
    if (struct passwd* pw = getpwuid(geteuid())) f.home = pw->pw_dir ? pw->pw_dir : "";
  }
  f.config_home = xdg("XDG_CONFIG_HOME", f.home, "/.config");
  f.data_home = xdg("XDG_DATA_HOME", f.home, "/.local/share");
  f.cache_home = xdg("XDG_CACHE_HOME", f.home, "/.cache");
  std::string run = env("XDG_RUNTIME_DIR");
  if (!run.empty() && run[0] == '/' && is_own_real_folder(run)) f.runtime_dir = run;
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) f.program_file.assign(self, static_cast<size_t>(n));
  return f;
}

std::string UserFolders::profile_store_path() const { return config_home + "/Tovra/profile"; }
std::string UserFolders::identity_store_folder() const { return config_home + "/Tovra/Sigilo/2.0"; }
std::string UserFolders::temp_folder_path() const { return cache_home + "/Tovra/temp"; }

namespace {

// The user's cache folder ("" without one).
std::string cache_folder(const UserFolders& f) {
  if (!f.cache_home.empty()) return f.cache_home;
  return f.home.empty() ? std::string() : f.home + "/.cache";
}

}  // namespace

std::string UserFolders::instance_folder_path() const {
  if (!runtime_dir.empty()) return runtime_dir + "/tovra";
  // Without a runtime folder: below the user's own cache, never at a name
  // in a shared folder that another user could take first.
  const std::string cache = cache_folder(*this);
  return cache.empty() ? std::string() : cache + "/Tovra/instance";
}

std::vector<std::string> UserFolders::instance_folder_paths() const {
  std::vector<std::string> paths;
  if (!runtime_dir.empty()) paths.push_back(runtime_dir + "/tovra");
  const std::string cache = cache_folder(*this);
  if (!cache.empty()) {
    paths.push_back(cache + "/Tovra/instance");
    // Outside "Tovra", for when that folder itself is not the user's (a
    // program once run by another user with this home made it).
    paths.push_back(cache + "/tovra-instance");
  }
  return paths;
}

std::string xdg_documents_dir(const UserFolders& folders) {
  std::string text;
  if (!read_file_capped(folders.config_home + "/user-dirs.dirs", size_t(1) << 20, text)) text.clear();
  std::istringstream in(text);
  std::string line, found;
  while (std::getline(in, line)) {
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line[p] == '#') continue;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    if (line.compare(p, key.size(), key) != 0) continue;
    std::string v = line.substr(p + key.size());
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.pop_back();
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') continue;
    v = v.substr(1, v.size() - 2);
    if (v.rfind("$HOME", 0) == 0)
      v = folders.home + v.substr(5);
    else if (v.empty() || v[0] != '/')
      continue;
    found = v;
  }
  // "$HOME/" alone means the documents go to the home folder itself.
  while (found.size() > 1 && found.back() == '/') found.pop_back();
  return found;
}

}  // namespace platform
