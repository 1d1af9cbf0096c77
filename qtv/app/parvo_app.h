// parvo_app.h - qtv's application object: start-up, single instance, the
// program paths the publishing commands read, the recent files, the about
// box, the album and help pages and help.
//
// main builds the stores, the launcher and the folders and hands them in
// (AppServices); nothing here is global. InitInstance follows the start-up
// order: command line, the single-instance test (a running instance gets
// the image-list path and this process ends; nothing else is read), the
// three program paths, profile, frame, document and view, menu, show, then
// the list of the command line.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_base.h"
#include "key_store.h"
#include "parvo_doc.h"

namespace platform {
class HelpDisplay;
class HelpRouter;
class SecretStore;
}  // namespace platform
class QMimeData;

namespace qtv {

class CMainFrame;
class CParvoDocCommands;
class CPublishTarget;
class UploadPageCleaner;

inline constexpr const char* kInstanceName = "_TOVRA_QTV_INSTANCE_NAME_";

struct AppServices : ui::AppServicesBase {
  // The drag loop (null: QDrag); tests drop the mime data themselves.
  std::function<DropEffect(QMimeData*)> drag_loop;
  // The album password (null: the desktop keyring, else the encrypted file).
  platform::SecretStore* secrets = nullptr;
};

class CParvoApp : public ui::CDocumentApp<AppServices, CMainFrame, CParvoDoc> {
 public:
  explicit CParvoApp(AppServices services);
  ~CParvoApp() override;

  Start InitInstance(const std::vector<std::string>& args) override;
  void ExitInstance() override;

  // A recent file or a file dropped on the frame: added at the view's
  // insertion point, hint 2. False when the document refuses it.
  bool OpenDocumentFile(const std::string& path) override;

  void OnAppAbout();
  void OnAlbumSignUp();
  void OnAlbumGuide();

  std::optional<ui::CommandState> QueryCommand(unsigned id) override;
  bool Handle(unsigned id, bool run) override;

  const std::string& GetBrowserPath() const { return browser_path_; }
  const std::string& GetEditorPath() const { return editor_path_; }
  const std::string& GetPhotoToolPath() const { return photo_tool_path_; }

  CParvoDocCommands* commands() const { return commands_.get(); }
  CPublishTarget* publishing() const { return publish_.get(); }

 private:
  ui::CFrameBase* main_frame() const override;

  // The start-up steps of InitInstance that are this program's own, in
  // their order (ui/widgets/app_start.h has the shared ones).
  void ReadProgramPaths();
  void ReadFolders();
  void MakeFrame();
  void MakeHelp();
  void MakeDocument();
  void MakePublishing();
  void ConnectFrame();

  std::string browser_path_, editor_path_, photo_tool_path_;
  // The folders of this run, read once at start-up.
  struct StartFolders {
    std::string temp, upload_pages, data, documents;
  } folders_;
  std::unique_ptr<ui::ModalRunner> own_runner_;
  std::unique_ptr<CParvoDocCommands> commands_;
  std::unique_ptr<platform::SecretStore> own_secrets_;
  std::unique_ptr<CPublishTarget> publish_;
  // The filled album pages hold the password: removed at the start of the
  // instance that stays (a crash's leftovers) and when it ends.
  std::unique_ptr<UploadPageCleaner> upload_pages_;
};

// The open dialog with preview in qtv's words: title "画像ファイルを開く",
// controls IDC_OPEN_PREVIEW, IDC_OPEN_PREVIEW_SIZE and IDC_OPEN_PREVIEW_CHECK.
class PhotoFileChooser;
std::unique_ptr<ui::FileChooser> MakePhotoFileChooser();

}  // namespace qtv
