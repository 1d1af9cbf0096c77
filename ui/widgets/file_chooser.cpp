// file_chooser.cpp - the real file chooser over a non-native QFileDialog:
// image, folder and save dialogs and the filter strings they take.
#include "file_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QStringList>

#include <memory>

namespace ui {

namespace {

// Only spaces are stripped, not tabs. Empty or all-space input gives an empty string, which the
// filter parser uses to drop blank names and patterns; "  *.jpg " becomes "*.jpg".
std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Empty fields are kept, so "a||" yields "a", "", "" and an empty input yields one empty part. The
// empty fields are what let the filter parser see the "||" end marker.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

}  // namespace

// Example: "Images (*.bmp)|*.bmp;*.*||" splits into "Images (*.bmp)", "*.bmp;*.*", "", "". The
// first pair gives "Images (*.bmp *)", and the empty name in the next pair stops the loop.
std::vector<std::string> QtFiltersFromString(const std::string& filter) {
  std::vector<std::string> out;
  const std::vector<std::string> parts = split(filter, '|');
  // Parts are read two at a time, so a trailing name with no pattern field after it is ignored.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string name = trim(parts[i]);
    if (name.empty()) break;  // "||" ends the list
    std::string patterns;
    for (const std::string& p : split(parts[i + 1], ';')) {
      std::string t = trim(p);
      if (t.empty()) continue;
      // "*.*" means every file; on Linux it would miss names without a dot.
      if (t == "*.*") t = "*";
      if (!patterns.empty()) patterns += ' ';
      patterns += t;
    }
    // A pair whose patterns are all blank adds no filter, but later pairs are still read.
    if (patterns.empty()) continue;
    // The name's own parenthesised list is cut so the rebuilt list is not shown twice; a ")" with
    // no "(" leaves the name unchanged.
    if (!name.empty() && name.back() == ')') {
      const size_t open = name.rfind('(');
      if (open != std::string::npos) name = trim(name.substr(0, open));
    }
    out.push_back(name + " (" + patterns + ")");
  }
  return out;
}

ChooserResult QtFileChooser::ChooseImages(QWidget* parent, const ChooserRequest& request) {
  QFileDialog dialog(parent);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setDirectory(QString::fromStdString(request.initial_folder));
  QStringList filters;
  for (const std::string& f : QtFiltersFromString(request.filter)) filters << QString::fromStdString(f);
  dialog.setNameFilters(filters);
  ChooserResult result;
  // The preview switch goes back exactly as requested, because this dialog offers no control that
  // changes it.
  result.preview = request.preview;
  // When cancelled, accepted stays false and files stays empty.
  if (dialog.exec() != QDialog::Accepted) return result;
  result.accepted = true;
  for (const QString& f : dialog.selectedFiles()) result.files.push_back(f.toStdString());
  return result;
}

QFileDialog* QtFileChooser::MakeFolderDialog(QWidget* parent, const FolderRequest& request) {
  // Each of the three texts falls back to its built-in value only when the request leaves it
  // empty.
  const auto text = [](const QString& given, const char* fallback) {
    return given.isEmpty() ? QString::fromUtf8(fallback) : given;
  };
  auto* dlg = new QFileDialog(parent, text(request.caption, "フォルダの選択"),
                              QString::fromStdString(request.initial_folder));
  dlg->setOption(QFileDialog::DontUseNativeDialog, true);
  dlg->setOption(QFileDialog::ShowDirsOnly, true);
  dlg->setFileMode(QFileDialog::Directory);
  dlg->setAcceptMode(QFileDialog::AcceptOpen);
  dlg->setLabelText(QFileDialog::Accept, text(request.ok_text, "OK"));
  dlg->setLabelText(QFileDialog::Reject, text(request.cancel_text, "ｷｬﾝｾﾙ"));
  if (!request.prompt.isEmpty()) {
    // The non-native dialog lays itself out on a grid: the prompt takes a
    // row of its own below everything else.
    if (auto* grid = qobject_cast<QGridLayout*>(dlg->layout())) {
      auto* label = new QLabel(request.prompt, dlg);
      label->setObjectName(QStringLiteral("folderPrompt"));
      label->setWordWrap(true);
      // rowCount() is one past the last row, so the label opens a new bottom row spanning every
      // column.
      grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
  }
  return dlg;
}

bool QtFileChooser::ChooseFolder(QWidget* parent, const FolderRequest& request, std::string& folder) {
  // The unique_ptr deletes the parented dialog on return, so it does not linger among the parent's
  // children.
  std::unique_ptr<QFileDialog> dlg(MakeFolderDialog(parent, request));
  if (dlg->exec() != QDialog::Accepted) return false;
  const QStringList chosen = dlg->selectedFiles();
  // An accepted dialog with no selection is treated like a cancel.
  if (chosen.isEmpty()) return false;
  // cleanPath drops a trailing separator (except on "/") and collapses "." and "..", which gives
  // the form the interface promises.
  folder = QDir::cleanPath(chosen.front()).toStdString();
  return true;
}

QFileDialog* QtFileChooser::MakeSaveDialog(QWidget* parent, const SaveRequest& request) {
  auto* dlg = new QFileDialog(parent);
  dlg->setOption(QFileDialog::DontUseNativeDialog, true);
  dlg->setOption(QFileDialog::DontConfirmOverwrite, true);
  dlg->setAcceptMode(QFileDialog::AcceptSave);
  dlg->setFileMode(QFileDialog::AnyFile);
  QStringList filters;
  for (const std::string& f : QtFiltersFromString(request.filter)) filters << QString::fromStdString(f);
  dlg->setNameFilters(filters);
  // QFileDialog appends this suffix to a typed name that has none.
  dlg->setDefaultSuffix(QString::fromStdString(request.default_suffix));
  dlg->setDirectory(QString::fromStdString(request.initial_folder));
  // This comes after setDirectory, so the default name is selected in the initial folder.
  dlg->selectFile(QString::fromStdString(request.default_name));
  return dlg;
}

bool QtFileChooser::ChooseSaveFile(QWidget* parent, const SaveRequest& request, std::string& path) {
  std::unique_ptr<QFileDialog> dlg(MakeSaveDialog(parent, request));
  if (dlg->exec() != QDialog::Accepted) return false;
  const QStringList chosen = dlg->selectedFiles();
  if (chosen.isEmpty()) return false;
  // Unlike the folder chooser, the path is returned as the dialog gives it, without cleaning.
  path = chosen.front().toStdString();
  return true;
}

}  // namespace ui
