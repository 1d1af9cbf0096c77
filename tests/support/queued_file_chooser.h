// queued_file_chooser.h - the file chooser seam's fake: records every
// request and answers from its queues in order (for folders and saves an
// empty optional is Cancel); an empty queue answers Cancel. No dialog is
// shown.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "file_chooser.h"

namespace ui {

class QueuedFileChooser : public FileChooser {
 public:
  std::vector<ChooserRequest> image_requests;
  std::deque<ChooserResult> images;
  std::vector<FolderRequest> requests;
  std::deque<std::optional<std::string>> folders;
  std::vector<SaveRequest> save_requests;
  std::deque<std::optional<std::string>> saves;

  ChooserResult ChooseImages(QWidget*, const ChooserRequest& request) override {
    image_requests.push_back(request);
    if (images.empty()) return ChooserResult{false, {}, request.preview};
    ChooserResult r = images.front();
    images.pop_front();
    return r;
  }
  bool ChooseFolder(QWidget*, const FolderRequest& request, std::string& folder) override {
    requests.push_back(request);
    if (folders.empty()) return false;
    std::optional<std::string> answer = folders.front();
    folders.pop_front();
    if (!answer) return false;
    folder = *answer;
    return true;
  }
  bool ChooseSaveFile(QWidget*, const SaveRequest& request, std::string& path) override {
    save_requests.push_back(request);
    if (saves.empty()) return false;
    std::optional<std::string> answer = saves.front();
    saves.pop_front();
    if (!answer) return false;
    path = *answer;
    return true;
  }
};

}  // namespace ui
