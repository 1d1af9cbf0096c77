// user_folders.h - where the user's folders are, and the private temporary folder.
//
// UserFolders is filled once from the environment by main and handed down;
// tests fill it with their own paths.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct UserFolders {
  std::string home;          // $HOME
  std::string config_home;   // $XDG_CONFIG_HOME, else ~/.config
  std::string data_home;     // $XDG_DATA_HOME, else ~/.local/share
  std::string cache_home;    // $XDG_CACHE_HOME, else ~/.cache
  std::string runtime_dir;   // $XDG_RUNTIME_DIR when it is a private folder of the user; else empty
  std::string program_file;  // the running program (/proc/self/exe)

  static UserFolders from_environment();

  // The per-user profile store file: config_home/Tovra/profile.
  std::string profile_store_path() const;
  // The folder of the identity store: config_home/Tovra/Sigilo/2.0.
  std::string identity_store_folder() const;
  // The private temporary folder: cache_home/Tovra/temp.
  std::string temp_folder_path() const;
  // The folder of lock files and sockets: runtime_dir/tovra, or, without a
  // runtime folder, cache_home/Tovra/instance (made private and
  // owner-checked by the single instance); empty without either.
  std::string instance_folder_path() const;
  // The folders the single instance tries, in order: instance_folder_path(),
  // then, for a folder that is there but refused (another user's, a link,
  // a file), cache_home/Tovra/instance and cache_home/tovra-instance, all in
  // the user's own folders. Every start of the user tries the same list, so
  // they meet in the first one that can be made private.
  std::vector<std::string> instance_folder_paths() const;
};

// The documents folder from the XDG user dirs file
// (config_home/user-dirs.dirs, XDG_DOCUMENTS_DIR); empty when not set there.
std::string xdg_documents_dir(const UserFolders& folders);

// File names the programs use inside the temporary folder.
inline constexpr const char* kTempPreviewPage = "QZtovra.htm";
inline constexpr const char* kTempPreviewFolder = "VWM_TEMP/";
inline constexpr const char* kTempExportFolder = "VWM_CRV/";
inline constexpr const char* kTempExportFolder2 = "VWM_CRV2/";
inline constexpr const char* kTempWatermarkBmp = "Qzrwm.bmp";

}  // namespace platform
