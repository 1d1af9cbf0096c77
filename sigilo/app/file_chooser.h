// file_chooser.h - the seam through which the open command asks for files.
//
// The real chooser is a plain (non-native) QFileDialog; tests pass a fake
// that answers at once.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace sigilo {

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

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // Asks for one or more existing files; modal.
  virtual ChooserResult ChooseImages(QWidget* parent, const ChooserRequest& request) = 0;
};

// Turns "name|patterns|name|patterns||" into Qt filters, "name (p1 p2)":
// a name that already ends in a parenthesised list loses it, patterns are
// split at ";" and trimmed. An odd name without patterns is dropped.
std::vector<std::string> QtFiltersFromString(const std::string& filter);

class QtFileChooser : public FileChooser {
 public:
  ChooserResult ChooseImages(QWidget* parent, const ChooserRequest& request) override;
};

}  // namespace sigilo
