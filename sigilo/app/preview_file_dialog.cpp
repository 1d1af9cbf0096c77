// preview_file_dialog.cpp - sigilo's open chooser: images through the preview
// dialog, folders as the plain chooser asks for them.
#include "preview_file_dialog.h"

#include "qt_text.h"
#include "sigilo_strings.h"

namespace {

using ui::qs;

}  // namespace

// ---- sigilo's chooser ------------------------------------------------------

ui::CPreviewFileDialog* PreviewFileChooser::MakeImageDialog(QWidget* parent,
                                                            const ui::ChooserRequest& request) {
  ui::PreviewDialogSetup setup;
  // Title and button texts come from sigilo's strings; the three ids name the preview, size and
  // check controls.
  setup.title = qs(sigilo::LoadString(sigilo::IDS_OPEN_TITLE));
  setup.open_text = qs(sigilo::LoadString(sigilo::IDS_OPEN));
  setup.cancel_text = qs(sigilo::LoadString(sigilo::IDS_CANCEL));
  setup.filter = QString::fromStdString(request.filter);
  setup.preview_id = sigilo::IDC_OPEN_PREVIEW;
  setup.size_id = sigilo::IDC_OPEN_PREVIEW_SIZE;
  setup.check_id = sigilo::IDC_OPEN_PREVIEW_CHECK;
  auto* dialog = new ui::CPreviewFileDialog(setup, parent);
  // Several files may be picked, and each must already exist.
  dialog->setFileMode(QFileDialog::ExistingFiles);
  dialog->setDirectory(QString::fromStdString(request.initial_folder));
  // The request's preview flag becomes 1 or 0 in the dialog's int switch.
  dialog->m_preview = request.preview ? 1 : 0;
  return dialog;
}

ui::ChooserResult PreviewFileChooser::ChooseImages(QWidget* parent, const ui::ChooserRequest& request) {
  // The unique_ptr deletes the dialog on every return, because MakeImageDialog leaves ownership to
  // its caller.
  std::unique_ptr<ui::CPreviewFileDialog> dialog(MakeImageDialog(parent, request));
  ui::ChooserResult result;
  const int answer = dialog->exec();
  // Read before the answer is checked, so a cancelled dialog still reports where the user left the
  // switch.
  result.preview = dialog->m_preview != 0;
  if (answer != QDialog::Accepted) return result;
  result.accepted = true;
  for (const QString& f : dialog->selectedFiles()) result.files.push_back(f.toStdString());
  return result;
}
