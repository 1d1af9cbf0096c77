// preview_file_dialog.h - sigilo's open chooser over the shared open
// dialog with a preview pane (preview_dialog.h in ui/widgets).
#pragma once

#include "file_chooser.h"
#include "preview_dialog.h"

// The real chooser of sigilo's open command: images through
// CPreviewFileDialog (title 254, buttons 143 and 142), folders as
// QtFileChooser asks for them.
class PreviewFileChooser : public ui::QtFileChooser {
 public:
  ui::ChooserResult ChooseImages(QWidget* parent, const ui::ChooserRequest& request) override;
  // The dialog ChooseImages runs, unshown; the caller owns it.
  static ui::CPreviewFileDialog* MakeImageDialog(QWidget* parent, const ui::ChooserRequest& request);
};
