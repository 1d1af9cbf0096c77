// publish_target.cpp - the publishing commands in the window.
#include "publish_target.h"

#include "launcher.h"
#include "modal_runner.h"
#include "parvo_doc.h"
#include "upload_dlg.h"
#include "web_create_sheet.h"

namespace qtv {

namespace {

// Ids outside this list give nullopt from QueryCommand and false from Handle, so the frame routes
// them elsewhere.
bool IsPublishId(unsigned id) {
  switch (id) {
    case ID_FILE_TRANSFER:
    case ID_MAKE_HOME_PAGE:
    case ID_SAVE_IMAGES:
    case ID_EDIT_IN_PAGE_EDITOR:
    case ID_VIEW_IN_BROWSER:
    case ID_SEND_TO_PHOTO_TOOL:
    case ID_SEND_TO_PAGE_EDITOR:
    case ID_UPLOAD_TO_ALBUM:
      return true;
    default:
      return false;
  }
}

}  // namespace

CPublishTarget::CPublishTarget(PublishTargetServices services) : s_(std::move(services)) {
  // The fallback runner is set before the upload dialog, which takes *s_.runner.
  if (!s_.runner) {
    own_runner_ = std::make_unique<ui::ExecModalRunner>();
    s_.runner = own_runner_.get();
  }
  // The prompter is dereferenced here, so the services must supply one.
  upload_ = std::make_unique<QtUploadDialog>(*s_.prompter, *s_.runner, s_.parent);
  upload_->onSignUp = s_.sign_up;
  upload_->onAboutService = s_.guide;
  upload_->onHelp = s_.help;
  PublishSeams seams;
  seams.prompter = s_.prompter;
  seams.launcher = s_.launcher;
  seams.wizard = this;
  seams.upload_dialog = upload_.get();
  seams.profile = s_.profile;
  seams.secrets = s_.secrets;
  seams.temp_folder = s_.temp_folder;
  seams.html_folder = s_.html_folder;
  seams.upload_folder = s_.upload_folder;
  // The commands share state_, which QueryCommand also reads to enable the commands.
  commands_ = std::make_unique<PublishCommands>(state_, seams);
}

CPublishTarget::~CPublishTarget() = default;

// Lists every item in document order, along with the selection. The caller owns both vectors, and
// Handle keeps them alive for the whole command.
PublishDocument CPublishTarget::Document(std::vector<CPhotoItem*>& items,
                                         std::vector<CPhotoItem*>& selected) const {
  for (int i = 0; i < s_.doc->GetCount(); ++i) items.push_back(s_.doc->GetItem(i));
  s_.doc->GetSelectedItems(selected);
  PublishDocument d;
  d.items = items;
  d.selected = selected;
  d.target_width = s_.doc->settings().target_width;
  d.target_height = s_.doc->settings().target_height;
  d.device = s_.doc->settings().device;
  return d;
}

std::optional<ui::CommandState> CPublishTarget::QueryCommand(unsigned id) {
  if (!IsPublishId(id)) return std::nullopt;
  // The programs are gathered on each query, including a fresh lookup of the file-transfer
  // program, which must be executable for that command.
  const PublishPrograms programs = s_.programs();
  return ui::CommandState{IsPublishCommandEnabled(int(id), state_, programs, s_.doc->GetCount() > 0,
                                                  s_.doc->GetSelectedCount(),
                                                  platform::is_executable_file(programs.file_transfer))};
}

bool CPublishTarget::Handle(unsigned id, bool run) {
  if (!IsPublishId(id)) return false;
  // With run false the id is only reported as handled.
  if (run) {
    std::vector<CPhotoItem*> items, selected;
    const PublishDocument doc = Document(items, selected);
    commands_->OnCommand(int(id), doc, s_.programs());
  }
  return true;
}

// Runs the web-creation sheet for PublishCommands, which holds this object as its wizard.
bool CPublishTarget::Run(StringId caption_id, const PublishDocument& doc, CWebCreateSettings& used) {
  WebCreateContext context;
  context.profile = s_.profile;
  context.documents_folder = s_.documents_folder;
  context.temp_folder = s_.temp_folder;
  context.html_folder = s_.html_folder;
  context.upload_folder = s_.upload_folder;
  context.prompter = s_.prompter;
  context.chooser = s_.chooser;
  CWebCreateSheet sheet(caption_id, context, doc.items, doc.target_width, doc.target_height, doc.device,
                        s_.parent);
  // Returns false, leaving used untouched, unless the sheet reports files produced for the
  // runner's answer.
  if (!sheet.ProducedFiles(s_.runner->Run(sheet))) return false;
  used = sheet.settings();
  return true;
}

}  // namespace qtv
