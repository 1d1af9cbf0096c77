// publish_target.h - the publishing commands in qtv's window: home page,
// image output, view, edit, album upload, the two sends and the file
// transfer. A command target of the frame over the window-free
// PublishCommands; the web page wizard (CWebCreateSheet) and the upload
// dialog (CUploadDlg) are its seams' Qt sides. The state lives as long as
// the target (the program's one document).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "command_routing.h"
#include "publish_commands.h"

namespace ui {
class FileChooser;
}  // namespace ui
class QWidget;
namespace platform {
class Launcher;
class Profile;
class Prompter;
class SecretStore;
}  // namespace platform
namespace ui {
class ModalRunner;
}

namespace qtv {

class CParvoDoc;
class QtUploadDialog;

struct PublishTargetServices {
  CParvoDoc* doc = nullptr;
  QWidget* parent = nullptr;
  ui::ModalRunner* runner = nullptr;  // null: QDialog::exec
  platform::Prompter* prompter = nullptr;
  platform::Launcher* launcher = nullptr;
  platform::Profile* profile = nullptr;
  platform::SecretStore* secrets = nullptr;
  ui::FileChooser* chooser = nullptr;  // the wizard's folder chooser
  std::string documents_folder;
  std::string temp_folder;  // ends in "/"
  std::string html_folder;  // data folder + "Html/"
  // The filled upload pages' folder (GetSecretPageFolder), ends in "/";
  // empty: temp_folder.
  std::string upload_folder;
  // The program paths, looked up at each use.
  std::function<PublishPrograms()> programs;
  // The album's pages (the upload dialog's two buttons).
  std::function<void()> sign_up;
  std::function<void()> guide;
  // The upload dialog's help (its help button and F1): the help id.
  std::function<void(uint32_t)> help;
};

class CPublishTarget : public ui::CommandTarget, private PublishWizard {
 public:
  explicit CPublishTarget(PublishTargetServices services);
  ~CPublishTarget() override;

  std::optional<ui::CommandState> QueryCommand(unsigned id) override;
  bool Handle(unsigned id, bool run) override;

  const PublishState& state() const { return state_; }

 private:
  bool Run(StringId caption_id, const PublishDocument& doc, CWebCreateSettings& used) override;
  PublishDocument Document(std::vector<CPhotoItem*>& items, std::vector<CPhotoItem*>& selected) const;

  PublishTargetServices s_;
  PublishState state_;
  std::unique_ptr<ui::ModalRunner> own_runner_;
  std::unique_ptr<QtUploadDialog> upload_;
  std::unique_ptr<PublishCommands> commands_;
};

}  // namespace qtv
