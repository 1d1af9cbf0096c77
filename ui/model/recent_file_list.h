// recent_file_list.h - the recent-file list of a main window's File menu.
//
// Four entries, newest first, kept in the profile under "Recent File List"
// as "File1".."File4". Adding a path already in the list moves it to the
// front; a fifth entry pushes the oldest out.
#pragma once

#include <string>
#include <vector>

namespace platform {
class Profile;
}

namespace ui {

class CRecentFileList {
 public:
  static constexpr int kSize = 4;

  CRecentFileList(platform::Profile& profile, int size = kSize);

  void ReadList();
  void WriteList() const;
  void Add(const std::string& path);
  void Remove(int index);
  const std::vector<std::string>& entries() const { return entries_; }

 private:
  platform::Profile& profile_;
  int size_;
  std::vector<std::string> entries_;
};

}  // namespace ui
