// album_upload.h - what the album upload needs besides a window: the
// service's address from the "Album Server" setting, the request prefix,
// the member's login (ID in the profile, password in a SecretStore), and
// the two upload pages filled with the prefix.
//
// The filled pages carry the member ID and password in their links, so
// they are written only into the private temporary folder, 0600 and created
// new (O_EXCL), and UploadPageCleaner removes them when the program ends
// and, after a crash, at its next start. Neither the password nor a filled
// URL is ever logged or shown.
#pragma once

#include <string>

namespace platform {
class Profile;
class SecretStore;
}  // namespace platform

namespace qtv {

// File names in the temporary folder.
inline constexpr const char* kUploadPageName = "qtv_upload.htm";
inline constexpr const char* kConnectPageName = "qtv_connect.htm";
inline constexpr const char* kPreviewPageName = "qtv_preview.htm";

// The service's base URL from the setting: "http://host[:port]" or
// "https://host[:port]" (scheme in any case, one trailing "/" allowed),
// host a DNS name, IPv4 address or bracketed IPv6 address, port 1-65535.
// Returns the base without a trailing "/" and the scheme in lower case;
// empty with `error` set (a message naming the setting) for an empty value
// or anything else: user info, a path, a query, a fragment, another scheme.
std::string AlbumServerBase(const std::string& setting, std::string& error);

// base + "/cgi-bin/a_upload?id=" + member ID + "&password=" + password +
// "&filename", both percent-encoded from their UTF-8 bytes (all but A-Z a-z
// 0-9 - . _ ~). Each link of the pages adds "=" and the picture's path.
std::string UploadPrefix(const std::string& base, const std::string& member_id, const std::string& password);

struct AlbumLogin {
  std::string member_id;
  std::string password;
  ~AlbumLogin();  // wipes the password
};

// The stored login: "User ID" of the profile and its password from the
// store. A "Password" found in clear in the profile (an earlier
// installation) is taken as the password, stored protected and, once
// stored, removed from the profile.
AlbumLogin LoadAlbumLogin(platform::Profile& profile, platform::SecretStore& secrets);
// Writes "User ID" and stores the password protected; false when the
// password could be stored nowhere (it then serves this upload only).
bool SaveAlbumLogin(platform::Profile& profile, platform::SecretStore& secrets, const AlbumLogin& login);

// Fills the draft `from` (a CP932 page) into the new page `to`, replacing
// every "%UPLOAD_PATH%" by the prefix escaped for an attribute. The page
// is written by base's replace rule with mode 0600 (a temporary file
// renamed into place; a symbolic link, a folder or a read-only file at
// `to` is refused). False when the draft cannot be read or `to` written;
// an older `to` then stays as it was and no partial page is left.
bool FillUploadPage(const std::string& from, const std::string& to, const std::string& prefix);

// Removes the filled upload pages (qtv_upload.htm, qtv_thumbnail.htm) of
// the temporary folder; true when none is left.
bool RemoveUploadPages(const std::string& temp_folder);

// Held by main for the program's life: removes leftovers of an earlier run
// when made and the pages of this run when it goes, in the temporary folder
// and in the upload pages' own folder (when another one is given).
class UploadPageCleaner {
 public:
  explicit UploadPageCleaner(std::string temp_folder, std::string upload_folder = {});
  ~UploadPageCleaner();
  UploadPageCleaner(const UploadPageCleaner&) = delete;
  UploadPageCleaner& operator=(const UploadPageCleaner&) = delete;

 private:
  std::string temp_folder_;
  std::string upload_folder_;
};

}  // namespace qtv
