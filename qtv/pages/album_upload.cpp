// album_upload.cpp - the album server rule, the request prefix, the stored
// login and the filled upload pages.
#include "album_upload.h"

#include <cerrno>
#include <unistd.h>

#include "base_file.h"
#include "html_text.h"
#include "key_store.h"
#include "page_generator.h"
#include "qtv_settings.h"
#include "secret_store.h"
#include "web_create_settings.h"

namespace qtv {

namespace {

// A thumbnail page lists every photo of a document; far below this.
constexpr size_t kMaxDraftSize = size_t(16) << 20;

// The two files that hold the password in their links; RemoveUploadPages deletes exactly these.
const char* const kFilledPages[] = {kUploadPageName, kThumbnailPageName};

bool IsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// A DNS name or IPv4 address: labels of letters, digits and "-", joined by
// single dots, none empty, no "-" at either end of a label.
bool IsHostName(const std::string& h) {
  // 253 and 63 are the limits for a whole name and for one label; a trailing dot ends in an empty
  // label and is refused.
  if (h.empty() || h.size() > 253) return false;
  size_t start = 0;
  while (start <= h.size()) {
    size_t dot = h.find('.', start);
    size_t end = dot == std::string::npos ? h.size() : dot;
    if (end == start || end - start > 63 || h[start] == '-' || h[end - 1] == '-') return false;
    for (size_t i = start; i < end; ++i)
      if (!IsAlnum(h[i]) && h[i] != '-') return false;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return true;
}

// Only the brackets, at least two colons and hex digits or dots between them are checked, so
// "[::1]" passes.
bool IsIpv6Literal(const std::string& h) {
  if (h.size() < 4 || h.front() != '[' || h.back() != ']') return false;
  int colons = 0;
  for (size_t i = 1; i + 1 < h.size(); ++i) {
    if (h[i] == ':')
      ++colons;
    else if (!IsHex(h[i]) && h[i] != '.')
      return false;
  }
  return colons >= 2;
}

std::string ServerError(const std::string& setting) {
  if (setting.empty())
    return "アルバムサービスのアドレスが設定されていません。設定「Album Server」（Options）に "
           "http://ホスト名[:ポート] の形で指定してください。";
  return "設定「Album Server」（Options）のアドレスが正しくありません。http://ホスト名[:ポート] または "
         "https://ホスト名[:ポート] の形で、利用者名、パス、クエリ、フラグメントを付けずに指定してください。";
}

}  // namespace

std::string AlbumServerBase(const std::string& setting, std::string& error) {
  error.clear();
  std::string scheme;
  const std::string lower = Lower(setting);
  if (lower.rfind("http://", 0) == 0)
    scheme = "http";
  else if (lower.rfind("https://", 0) == 0)
    scheme = "https";
  std::string rest = scheme.empty() ? std::string() : setting.substr(scheme.size() + 3);
  // Only one trailing "/" is removed; a second one stays and makes the value fail the check below.
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  // Anything that makes more than an authority of host and port.
  bool ok = !scheme.empty() && !rest.empty() && rest.find_first_of("/?#@\\ \t\r\n") == std::string::npos;
  std::string host = rest, port;
  if (ok) {
    size_t colon = rest.rfind(':');
    size_t bracket = rest.rfind(']');
    // A colon before "]" lies inside an IPv6 literal, so "[::1]" has no port and "[::1]:80" has
    // port 80.
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
      host = rest.substr(0, colon);
      port = rest.substr(colon + 1);
      long n = 0;
      ok = !port.empty() && port.size() <= 5;
      for (char c : port) {
        ok = ok && c >= '0' && c <= '9';
        n = n * 10 + (c - '0');
      }
      ok = ok && n >= 1 && n <= 65535;
    }
    ok = ok && (IsHostName(host) || IsIpv6Literal(host));
  }
  if (!ok) {
    error = ServerError(setting);
    return {};
  }
  return scheme + "://" + Lower(host) + (port.empty() ? "" : ":" + port);
}

// Each picture link later appends "=" and its percent-encoded path after "&filename"; the prefix
// itself carries the password as URL text.
std::string UploadPrefix(const std::string& base, const std::string& member_id, const std::string& password) {
  return base + "/cgi-bin/a_upload?id=" + ui::PercentEncode(member_id) +
         "&password=" + ui::PercentEncode(password) + "&filename";
}

AlbumLogin::~AlbumLogin() { platform::WipeSecret(password); }

AlbumLogin LoadAlbumLogin(platform::Profile& profile, platform::SecretStore& secrets) {
  AlbumLogin login;
  login.member_id = platform::read(profile, qtv_settings::kUserId);
  std::string clear = platform::read(profile, qtv_settings::kClearPassword);
  if (!clear.empty()) {
    login.password = clear;
    // The clear value leaves the profile only when the store placed it somewhere; otherwise it
    // stays and is found again at the next load.
    if (secrets.save(login.member_id, clear) != platform::SecretPlace::none)
      platform::erase(profile, qtv_settings::kClearPassword);
    // The local copy is wiped here; the copy kept in `login` is wiped by ~AlbumLogin.
    platform::WipeSecret(clear);
    return login;
  }
  secrets.load(login.member_id, login.password);
  return login;
}

bool SaveAlbumLogin(platform::Profile& profile, platform::SecretStore& secrets, const AlbumLogin& login) {
  // The member ID is written even when storing the password then fails.
  platform::write(profile, qtv_settings::kUserId, login.member_id);
  bool stored = secrets.save(login.member_id, login.password) != platform::SecretPlace::none;
  // A clear value of an earlier installation never outlives a new login.
  if (stored) platform::erase(profile, qtv_settings::kClearPassword);
  return stored;
}

bool FillUploadPage(const std::string& from, const std::string& to, const std::string& prefix) {
  base_bytes bytes{};
  // Any read result other than BASE_READ_OK, with the read capped at kMaxDraftSize, gives false
  // before `to` is touched.
  if (base_read_file(from.c_str(), 0, kMaxDraftSize, &bytes) != BASE_READ_OK) return false;
  std::string draft(reinterpret_cast<const char*>(bytes.data), bytes.size);
  base_free_bytes(&bytes);

  // "%" is never the second byte of a CP932 character, so a match is one.
  static constexpr std::string_view kMark = "%UPLOAD_PATH%";
  const std::string value = ui::HtmlEscape(prefix);
  std::string page;
  size_t at = 0;
  // The search runs in the draft, never in the built page, so the inserted prefix is not scanned
  // again: "a%UPLOAD_PATH%b" gives "a", the escaped prefix, "b".
  for (size_t hit; (hit = draft.find(kMark, at)) != std::string::npos; at = hit + kMark.size())
    page.append(draft, at, hit - at).append(value);
  page.append(draft, at, std::string::npos);

  // The page holds the password: its temporary file is 0600 before a byte
  // is written, and so is the page.
  const int written = base_replace_file(to.c_str(), page.data(), page.size(), 0600);
  // The built page holds the password, so it is wiped whether or not the write succeeded.
  platform::WipeSecret(page);
  return written == BASE_WRITE_OK;
}

bool RemoveUploadPages(const std::string& temp_folder) {
  // An empty folder would turn the names into paths relative to the working folder, so it removes
  // nothing and reports success.
  if (temp_folder.empty()) return true;
  bool gone = true;
  for (const char* name : kFilledPages) {
    std::string path = temp_folder + name;
    // A page already absent (ENOENT) counts as removed; any other failure makes the result false,
    // yet the other page is still tried.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) gone = false;
  }
  return gone;
}

UploadPageCleaner::UploadPageCleaner(std::string temp_folder, std::string upload_folder)
    : temp_folder_(std::move(temp_folder)), upload_folder_(std::move(upload_folder)) {
  RemoveUploadPages(temp_folder_);
  // The second pass is skipped when both folders are the same; an empty upload folder removes
  // nothing.
  if (upload_folder_ != temp_folder_) RemoveUploadPages(upload_folder_);
}

// Repeats the constructor's removal for the pages this run filled; the results are ignored.
UploadPageCleaner::~UploadPageCleaner() {
  RemoveUploadPages(temp_folder_);
  if (upload_folder_ != temp_folder_) RemoveUploadPages(upload_folder_);
}

}  // namespace qtv
