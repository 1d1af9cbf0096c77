// file_chooser.h - the seam through which windows ask the user for files
// and folders.
//
// The real chooser is a plain (non-native) QFileDialog; tests pass
// QueuedFileChooser, which answers from a queue and never blocks.
#pragma once

#include <QString>

#include <deque>
#include <optional>
#include <string>
#include <vector>

class QFileDialog;
class QWidget;

struct FolderRequest {
  QString prompt;              // shown in the chooser, e.g. where to look
  std::string initial_folder;  // where the chooser starts (with or without "/")
};

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // Asks for an existing folder, modally. True and the folder (no trailing
  // "/" unless it is "/") when the user chose one; false when cancelled.
  virtual bool ChooseFolder(QWidget* parent, const FolderRequest& request, std::string& folder) = 0;
};

// A non-native QFileDialog for folders only: caption "フォルダの選択",
// buttons "OK" and "ｷｬﾝｾﾙ", the prompt below the view.
class QtFileChooser : public FileChooser {
 public:
  bool ChooseFolder(QWidget* parent, const FolderRequest& request, std::string& folder) override;
  // The dialog ChooseFolder runs, unshown; the caller owns it.
  static QFileDialog* MakeFolderDialog(QWidget* parent, const FolderRequest& request);
};

// Test fake: records every request and answers from `folders` in order (an
// empty optional is Cancel); an empty queue answers Cancel.
class QueuedFileChooser : public FileChooser {
 public:
  std::vector<FolderRequest> requests;
  std::deque<std::optional<std::string>> folders;

  bool ChooseFolder(QWidget*, const FolderRequest& request, std::string& folder) override {
    requests.push_back(request);
    if (folders.empty()) return false;
    std::optional<std::string> answer = folders.front();
    folders.pop_front();
    if (!answer) return false;
    folder = *answer;
    return true;
  }
};
