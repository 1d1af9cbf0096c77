#include "file_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

#include <memory>

QFileDialog* QtFileChooser::MakeFolderDialog(QWidget* parent, const FolderRequest& request) {
  auto* dlg = new QFileDialog(parent, QString::fromUtf8("フォルダの選択"),
                              QString::fromStdString(request.initial_folder));
  dlg->setOption(QFileDialog::DontUseNativeDialog, true);
  dlg->setOption(QFileDialog::ShowDirsOnly, true);
  dlg->setFileMode(QFileDialog::Directory);
  dlg->setAcceptMode(QFileDialog::AcceptOpen);
  dlg->setLabelText(QFileDialog::Accept, QStringLiteral("OK"));
  dlg->setLabelText(QFileDialog::Reject, QString::fromUtf8("ｷｬﾝｾﾙ"));
  if (!request.prompt.isEmpty()) {
    // The non-native dialog lays itself out on a grid: the prompt takes a
    // row of its own below everything else.
    if (auto* grid = qobject_cast<QGridLayout*>(dlg->layout())) {
      auto* label = new QLabel(request.prompt, dlg);
      label->setObjectName(QStringLiteral("folderPrompt"));
      label->setWordWrap(true);
      grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
  }
  return dlg;
}

bool QtFileChooser::ChooseFolder(QWidget* parent, const FolderRequest& request, std::string& folder) {
  std::unique_ptr<QFileDialog> dlg(MakeFolderDialog(parent, request));
  if (dlg->exec() != QDialog::Accepted) return false;
  const QStringList chosen = dlg->selectedFiles();
  if (chosen.isEmpty()) return false;
  folder = QDir::cleanPath(chosen.front()).toStdString();
  return true;
}
