// guide_link.cpp - the link rule of the guide view.
//
// URLs arrive fully encoded, so every test on the text itself is plain
// ASCII; paths are compared only after percent-decoding and resolving,
// which is what the file system will see.
#include "guide_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "family.h"
#include "launcher.h"

namespace crvguide {

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxFileName = 255;

char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char ToUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ToLower(a[i]) != ToLower(b[i])) return false;
  return true;
}

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && EqualsNoCase(s.substr(s.size() - suffix.size()), suffix);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The URL's scheme, lower-cased; "" when the text does not start with one.
std::string SchemeOf(std::string_view url) {
  size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || !IsAlpha(url[0])) return {};
  std::string scheme;
  for (char c : url.substr(0, colon)) {
    if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return {};
    scheme += ToLower(c);
  }
  return scheme;
}

std::string_view WithoutQueryAndFragment(std::string_view s) { return s.substr(0, s.find_first_of("?#")); }

// The local path a file: URL names, decoded; none for another scheme, a
// host other than this one, or a path that decodes to a NUL.
std::optional<std::string> FileUrlPath(std::string_view url) {
  if (SchemeOf(url) != "file") return std::nullopt;
  std::string_view rest = WithoutQueryAndFragment(url.substr(5));
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    size_t slash = rest.find('/');
    std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !EqualsNoCase(host, "localhost")) return std::nullopt;
    if (slash == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(slash);
  }
  if (rest.empty() || rest[0] != '/') return std::nullopt;
  std::string path = PercentDecode(rest);
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

// `path` with dot segments resolved and every existing link followed.
std::optional<fs::path> Resolved(const fs::path& path) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(path, ec);
  if (ec) return std::nullopt;
  if (!r.has_filename()) r = r.parent_path();  // a trailing "/"
  return r;
}

// True when `path` is `folder` or lies below it, both resolved.
bool LiesIn(const std::string& path, const std::string& folder, bool strictly) {
  if (folder.empty() || path.empty() || path[0] != '/') return false;
  std::optional<fs::path> base = Resolved(folder);
  std::optional<fs::path> full = Resolved(path);
  if (!base || !full) return false;
  fs::path rel = full->lexically_relative(*base);
  if (rel.empty()) return false;
  if (rel == ".") return !strictly;
  return *rel.begin() != "..";
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// The regular file called `name` in `folder`, the exact spelling first,
// then any spelling that differs only in case; "" when none.
std::string FindNoCase(const std::string& folder, const std::string& name) {
  if (folder.empty()) return {};
  const std::string exact = WithSlash(folder) + name;
  if (IsRegularFile(exact)) return exact;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (EqualsNoCase(entry, name) && IsRegularFile(it->path().string())) return it->path().string();
  }
  return {};
}

// A help file named alone, as a link "crvpage.chm::/x" arrives: no
// separators, no scheme or query marks, nothing hidden.
bool IsBareName(std::string_view s) {
  if (s.empty() || s[0] == '.') return false;
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':' || c == '%' || c == '?' || c == '#')
      return false;
  return true;
}

// The help file a link names, or "" when its form is not a local one.
std::string HelpFile(std::string_view before, std::string_view page_url, const GuideFolders& folders) {
  if (SchemeOf(before) == "file") {
    std::optional<std::string> path = FileUrlPath(before);
    if (!path || !EndsWithNoCase(*path, ".chm")) return {};
    return *path;
  }
  if (!IsBareName(before)) return {};
  const std::string name(before);
  if (std::optional<std::string> page = FileUrlPath(page_url)) {
    std::string found = FindNoCase(fs::path(*page).parent_path().string(), name);
    if (!found.empty()) return found;
  }
  std::string found = FindNoCase(folders.programs, name);
  if (!found.empty()) return found;
  // Not installed: the help layer tells the user about the file it was given.
  return folders.programs.empty() ? std::string() : WithSlash(folders.programs) + name;
}

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name.size() > kMaxFileName || name[0] == '.') return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
  return true;
}

// The tutorial program `name` of the tutorial folder, when it is an
// executable regular file that really lies there; "" otherwise.
std::string TutorialPath(const std::string& name, const std::string& folder) {
  if (folder.empty() || !IsPlainFileName(name)) return {};
  const std::string path = WithSlash(folder) + name;
  std::error_code ec;
  const fs::path real = fs::canonical(path, ec);
  if (ec || !LiesIn(real.string(), folder, true)) return {};
  if (!platform::is_executable_file(real.string())) return {};
  return path;
}

}  // namespace

GuideFolders GuideFolders::Of(const std::string& family_folder, const CCvlCommon& common) {
  return {family_folder, common.getProductFolder(CCvlCommon::kProgramFolder, 0),
          common.getProductFolder(CCvlCommon::kTutorialFolder, 0)};
}

std::string PercentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool IsFamilyFileUrl(std::string_view url, const GuideFolders& folders) {
  std::optional<std::string> path = FileUrlPath(url);
  return path && LiesIn(*path, folders.family, false);
}

GuideLink ClassifyGuideLink(std::string_view url, std::string_view page_url, const GuideFolders& folders,
                            bool main_frame, bool user_initiated) {
  GuideLink link;
  const size_t sep = url.find("::");
  // Help and tutorial links act only on the user's own click in the page;
  // a script or a frame naming one is refused before anything is looked up.
  const bool users_own = main_frame && user_initiated;

  // 1. Help files.
  const std::string_view before =
      sep != std::string_view::npos ? url.substr(0, sep) : WithoutQueryAndFragment(url);
  if (EndsWithNoCase(before, ".chm")) {
    if (!users_own) return link;  // Refuse
    link.help_file = HelpFile(before, page_url, folders);
    if (link.help_file.empty()) return link;  // Refuse
    link.action = GuideLinkAction::Help;
    if (sep != std::string_view::npos) {
      std::string_view topic = url.substr(sep + 2);
      if (!topic.empty() && topic[0] == '/') topic.remove_prefix(1);
      link.topic = PercentDecode(topic);
    }
    return link;
  }

  // 2. Tutorials.
  std::string upper(url);
  for (char& c : upper) c = ToUpper(c);
  if (upper.find("TUTORIAL::") != std::string::npos) {
    if (!users_own) return link;  // Refuse
    const std::string name = PercentDecode(url.substr(sep + 2));
    if (name.empty()) {
      link.action = GuideLinkAction::Nothing;
      return link;
    }
    link.action = GuideLinkAction::Tutorial;
    link.tutorial = TutorialPath(name, folders.tutorials);
    return link;
  }

  // 3. Local pages of the family.
  if (url == "about:blank") {
    link.action = GuideLinkAction::Load;
    return link;
  }
  if (SchemeOf(url) == "file") {
    if (IsFamilyFileUrl(url, folders)) link.action = GuideLinkAction::Load;
    return link;
  }

  // 4. The web, to the user's browser, when the user asked for it.
  const std::string scheme = SchemeOf(url);
  if ((scheme == "http" || scheme == "https" || scheme == "mailto") && main_frame && user_initiated)
    link.action = GuideLinkAction::External;
  return link;
}

const char* GuideLinkActionName(GuideLinkAction action) {
  switch (action) {
    case GuideLinkAction::Help:
      return "help";
    case GuideLinkAction::Tutorial:
      return "tutorial";
    case GuideLinkAction::Nothing:
      return "nothing";
    case GuideLinkAction::Load:
      return "load";
    case GuideLinkAction::External:
      return "external";
    case GuideLinkAction::Refuse:
      return "refuse";
  }
  return "refuse";
}

}  // namespace crvguide
