// qtv_doc_commands.h - the photo document's commands in the window, and the
// window side of the document (its DocumentWindow seam).
//
// CParvoDocCommands routes the document's menu, tool-bar and accelerator
// commands to CParvoDoc (OnCommand, with IsCommandEnabled as the rule and
// CommandMark as the check of the image-settings commands) and answers the
// document's window requests: the view's insertion index, the open dialog
// with preview, the photo dialogs (property sheet, add-template dialog,
// image size dialog), the clipboard and the drag loop.
//
// The publishing commands are a target of their own (publish_target.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "command_routing.h"
#include "parvo_doc.h"
#include "sys_colors.h"

namespace ui {
class FileChooser;
}  // namespace ui
class QDialog;
class QMimeData;
class QWidget;
namespace platform {
class HelpRouter;
class Profile;
class ProgressSink;
}  // namespace platform
namespace ui {
class ModalRunner;
}

namespace qtv {

class CParvoView;

struct DocCommandServices {
  CParvoDoc* doc = nullptr;
  CParvoView* view = nullptr;            // the insertion index
  QWidget* parent = nullptr;             // the dialogs' parent
  ui::FileChooser* chooser = nullptr;    // the open command's chooser
  ui::ModalRunner* runner = nullptr;     // null: QDialog::exec (the sheet's crop dialog too)
  platform::Profile* profile = nullptr;  // the dialogs' sizes and folders
  platform::HelpRouter* help = nullptr;  // the dialogs' help buttons
  platform::ProgressSink* progress = nullptr;
  std::string data_folder;  // ends in "/"
  std::string temp_folder;  // ends in "/"
  ui::SysColors colors = ui::SysColors::classic();
  std::function<void(const std::string&)> add_recent;
  // The platform's drag loop over the mime data; null: QDrag.
  std::function<DropEffect(QMimeData* mime)> drag_loop;
};

class CParvoDocCommands : public ui::CommandTarget, public DocumentWindow {
 public:
  explicit CParvoDocCommands(DocCommandServices services);
  ~CParvoDocCommands() override;

  std::optional<ui::CommandState> QueryCommand(unsigned id) override;
  bool Handle(unsigned id, bool run) override;

  // DocumentWindow
  int insert_index() const override;
  bool choose_images(const std::string& folder, bool& preview, std::vector<std::string>& paths) override;
  bool run_property_sheet(CPhotoItem& item, CConvertSettings& settings, StringId caption_id,
                          bool several) override;
  bool run_add_template(const CConvertSettings& settings, const dPseudoImage* base,
                        std::string& path) override;
  bool run_image_size(int& width, int& height) override;
  void add_to_recent_file(const std::string& path) override;
  void set_clipboard(std::vector<uint8_t> block) override;
  PasteSource clipboard() const override;
  DropEffect run_drag(CItemDataSource& source) override;

 private:
  int RunDialog(QDialog& dialog);
  DocCommandServices s_;
  std::unique_ptr<ui::ModalRunner> own_runner_;
};

}  // namespace qtv
