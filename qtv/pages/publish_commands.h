// publish_commands.h - the commands that take the converted photos out of
// the photo builder: make a home page and preview it in the browser or open
// it in the page editor; write only the pictures and prepare the album
// upload pages; send photos to the page editor or the photo tool; start the
// file-transfer tool. Window-free: the wizard, the upload dialog, the
// messages and the programs started are seams.
//
// The document keeps a PublishState; IsPublishCommandEnabled is the one
// rule the frame's command-state updater asks. Programs are started with
// argument lists (a title with quotes or blanks stays one argument).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "album_upload.h"
#include "prompter.h"
#include "qtv_ids.h"
#include "web_create_settings.h"

class CPhotoItem;
namespace platform {
class Launcher;
class Profile;
class SecretStore;
}  // namespace platform

namespace qtv {

enum PublishCommand : int {
  ID_FILE_TRANSFER = 32773,
  ID_MAKE_HOME_PAGE = 32774,
  ID_SAVE_IMAGES = 32775,
  ID_EDIT_IN_PAGE_EDITOR = 32776,
  ID_VIEW_IN_BROWSER = 32777,
  ID_SEND_TO_PHOTO_TOOL = 32779,
  ID_SEND_TO_PAGE_EDITOR = 32780,
  ID_UPLOAD_TO_ALBUM = 32781,
};

// What the commands leave behind; it lives as long as the document.
struct PublishState {
  bool pages_ready = false;   // view and edit
  bool upload_ready = false;  // upload
  std::string page_to_view;
  std::string page_to_edit;
  std::string last_output_folder;  // ends in "/"
};

// The program paths the rules and commands use (empty: not installed).
struct PublishPrograms {
  std::string browser_path;   // GetNetscapePath
  std::string page_editor;    // the page editor
  std::string photo_tool;     // the photo tool
  std::string file_transfer;  // FileTransferProgram
};

// GetPageEditorFolder + "bin/vantra", or empty without a page-editor folder.
std::string FileTransferProgram(const std::string& page_editor_folder);

// Whether command `id` is enabled; `has_items` and `selected` describe the
// document. `file_transfer_runs` is whether the file-transfer program is an
// executable file now (platform::is_executable_file). True for other ids.
bool IsPublishCommandEnabled(int id, const PublishState& state, const PublishPrograms& programs,
                             bool has_items, int selected, bool file_transfer_runs);

// The photos and the document's conversion choices a command works on.
struct PublishDocument {
  std::span<CPhotoItem* const> items;
  std::span<CPhotoItem* const> selected;  // in list order
  int target_width = 96;
  int target_height = 72;
  int device = 0;  // 0 i-mode, 1 handheld, 2 J-Sky
};

// The web page wizard: caption IDS_HOME_PAGE_CAPTION (pages) or
// IDS_SAVE_IMAGES_CAPTION (images only) over the document; true when it
// produced files, with the choices it used (output folder ending in "/",
// index page and file, extension).
class PublishWizard {
 public:
  virtual ~PublishWizard() = default;
  virtual bool Run(StringId caption_id, const PublishDocument& doc, CWebCreateSettings& used) = 0;
};

// The upload dialog (107): shown with `login` filled; true for OK, with
// both fields filled (the dialog refuses an empty one itself).
class UploadDialog {
 public:
  virtual ~UploadDialog() = default;
  virtual bool Run(AlbumLogin& login) = 0;
};

struct PublishSeams {
  platform::Prompter* prompter = nullptr;
  platform::Launcher* launcher = nullptr;
  PublishWizard* wizard = nullptr;
  UploadDialog* upload_dialog = nullptr;
  platform::Profile* profile = nullptr;      // "Options": "Album Server", "User ID"
  platform::SecretStore* secrets = nullptr;  // the album password
  std::string temp_folder;                   // private, ends in "/"; empty: none safe
  // The filled upload pages' folder (private, in memory where the user has
  // a runtime folder), ends in "/"; empty: temp_folder.
  std::string upload_folder;
  std::string html_folder;  // data folder + "Html/"
};

class PublishCommands {
 public:
  PublishCommands(PublishState& state, const PublishSeams& seams) : state_(state), seams_(seams) {}

  // Runs command `id` (the ids above); false for another id.
  bool OnCommand(int id, const PublishDocument& doc, const PublishPrograms& programs);

  void OnMakeHomePage(const PublishDocument& doc, const PublishPrograms& programs);
  void OnViewInBrowser(const PublishPrograms& programs);
  void OnEditInPageEditor(const PublishPrograms& programs);
  void OnSaveImages(const PublishDocument& doc, const PublishPrograms& programs);
  void OnUploadToAlbum();
  void OnSendToPageEditor(const PublishDocument& doc, const PublishPrograms& programs);
  void OnSendToPhotoTool(const PublishDocument& doc, const PublishPrograms& programs);
  void OnFileTransfer(const PublishPrograms& programs);

  // The page the home page's edit command opens: O + the index file and
  // the extension when an index page was made, else O + the first photo's
  // file name and the extension (O alone without a photo).
  static std::string PageToEdit(const CWebCreateSettings& used, const PublishDocument& doc);

 private:
  void Message(StringId id, platform::PromptIcon icon = platform::PromptIcon::none);
  // Writes the photo for a send and starts `program` with ["/i", path].
  // False after a message (172 or 182).
  bool SendPhoto(CPhotoItem& item, int device, const std::string& program);
  // The filled upload pages' folder: upload_folder, else temp_folder.
  const std::string& UploadFolder() const {
    return seams_.upload_folder.empty() ? seams_.temp_folder : seams_.upload_folder;
  }

  PublishState& state_;
  PublishSeams seams_;
};

}  // namespace qtv
