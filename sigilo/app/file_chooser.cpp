/*
 * Turns a "|"-separated filter text into Qt name filters and opens a non-native QFileDialog for
 * existing files. The request's preview flag comes back unchanged, and files are filled in only
 * when the dialog is accepted.
 */
#include "file_chooser.h"

#include <QFileDialog>
#include <QStringList>

namespace sigilo {

namespace {

// Trims spaces only. A string made only of spaces becomes empty.
std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Keeps the empty pieces, so "a||" splits into "a", "" and "". This is how the "||" end marker can
// be detected.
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

std::vector<std::string> QtFiltersFromString(const std::string& filter) {
  std::vector<std::string> out;
  const std::vector<std::string> parts = split(filter, '|');
  // Reads name and pattern pairs. A last part left without a partner is ignored.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string name = trim(parts[i]);
    if (name.empty()) break;  // "||" ends the list
    std::string patterns;
    for (const std::string& p : split(parts[i + 1], ';')) {
      const std::string t = trim(p);
      if (t.empty()) continue;
      if (!patterns.empty()) patterns += ' ';
      patterns += t;
    }
    if (patterns.empty()) continue;
    // Drops the name's own parenthesised list and rebuilds it from the real patterns. For example,
    // "Windows メタファイル (*.wmf;*.emf)" with "*.wmf; *.emf" becomes "Windows メタファイル (*.wmf *.emf)".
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
  result.preview = request.preview;
  if (dialog.exec() != QDialog::Accepted) return result;
  result.accepted = true;
  for (const QString& f : dialog.selectedFiles()) result.files.push_back(f.toStdString());
  return result;
}

}  // namespace sigilo
