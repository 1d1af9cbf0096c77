// file_chooser.h - the seam through which windows ask the user for files
// and folders.
//
// The real chooser is a plain (non-native) QFileDialog; tests pass a fake
// that answers at once (queued_file_chooser.h of the test support, or their
// own).
#pragma once

#include <QString>

#include <string>
#include <utility>
#include <vector>

class QFileDialog;
class QWidget;

namespace ui {

struct ChooserRequest {
  std::string filter;          // string-table form: "name|patterns|...||"
  std::string initial_folder;  // ends in "/"
  bool preview = true;         // the preview switch ("Preview File")
};

struct ChooserResult {
  bool accepted = false;
  std::vector<std::string> files;  // whole paths, in the dialog's order
  bool preview = true;             // the preview switch as the user left it
};

struct FolderRequest {
  FolderRequest(QString prompt_text = {}, std::string folder = {})
      : prompt(std::move(prompt_text)), initial_folder(std::move(folder)) {}

  QString prompt;              // shown in the chooser: what to choose
  std::string initial_folder;  // where the chooser starts (with or without "/")
  // The program's own texts for the caption and the two buttons; empty
  // keeps "フォルダの選択", "OK" and "ｷｬﾝｾﾙ".
  QString caption;
  QString ok_text;
  QString cancel_text;
};

// A Save As request: the chooser starts in `initial_folder` with
// `default_name`, lists `filter` (string-table form) and appends
// `default_suffix` to a name typed without one. It never asks about an
// existing file itself; the caller does.
struct SaveRequest {
  std::string filter;
  std::string initial_folder;
  std::string default_name;
  std::string default_suffix;  // without the dot
};

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // Asks for one or more existing files; modal.
  virtual ChooserResult ChooseImages(QWidget* parent, const ChooserRequest& request) = 0;
  // Asks for an existing folder, modally. True and the folder (no trailing
  // "/" unless it is "/") when the user chose one; false when cancelled.
  virtual bool ChooseFolder(QWidget* parent, const FolderRequest& request, std::string& folder) = 0;
  // Asks for a file to write, modally. True and its whole path when the
  // user chose one; false when cancelled (and for choosers without one).
  virtual bool ChooseSaveFile(QWidget* parent, const SaveRequest& request, std::string& path) {
    (void)parent, (void)request, (void)path;
    return false;
  }
};

// Turns "name|patterns|name|patterns||" into Qt filters, "name (p1 p2)":
// a name that already ends in a parenthesised list loses it, patterns are
// split at ";" and trimmed, "*.*" becomes "*" (every file, also without a
// dot). An odd name without patterns is dropped.
std::vector<std::string> QtFiltersFromString(const std::string& filter);

// Non-native QFileDialogs. Folders: directory mode, caption
// "フォルダの選択", buttons "OK" and "ｷｬﾝｾﾙ" unless the request names its
// own, the prompt below the view.
class QtFileChooser : public FileChooser {
 public:
  ChooserResult ChooseImages(QWidget* parent, const ChooserRequest& request) override;
  bool ChooseFolder(QWidget* parent, const FolderRequest& request, std::string& folder) override;
  bool ChooseSaveFile(QWidget* parent, const SaveRequest& request, std::string& path) override;
  // The dialog ChooseFolder runs, unshown; the caller owns it.
  static QFileDialog* MakeFolderDialog(QWidget* parent, const FolderRequest& request);
  // The dialog ChooseSaveFile runs, unshown: save mode, its own overwrite
  // question off; the caller owns it.
  static QFileDialog* MakeSaveDialog(QWidget* parent, const SaveRequest& request);
};

}  // namespace ui
