// publish_commands.cpp - the publishing commands and their enable rule.
#include "publish_commands.h"

#include "browser_page.h"
#include "convert_settings.h"
#include "key_store.h"
#include "launcher.h"
#include "page_generator.h"
#include "page_template.h"
#include "photo_item.h"
#include "qtv_settings.h"
#include "qtv_strings.h"
#include "qtv_utilities.h"
#include "secret_store.h"

namespace qtv {

namespace {

using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

}  // namespace

// The empty check has to come before back(), which must not be called on an empty string; an empty
// result reads as "not installed" in the enable rule. The slash is added only when it is missing,
// so "/opt/ed" and "/opt/ed/" both give "/opt/ed/bin/vantra".
std::string FileTransferProgram(const std::string& page_editor_folder) {
  if (page_editor_folder.empty()) return {};
  std::string folder = page_editor_folder;
  if (folder.back() != '/') folder += '/';
  return folder + "bin/vantra";
}

bool IsPublishCommandEnabled(int id, const PublishState& state, const PublishPrograms& programs,
                             bool has_items, int selected, bool file_transfer_runs) {
  // View and edit follow pages_ready, which only the home-page command sets. Upload follows
  // upload_ready, which only the i-mode save sets. The two sends need their program and at least
  // one selected photo. The file transfer needs both a path and an executable file now. Ids not
  // listed stay enabled, so this rule never disables other commands.
  switch (id) {
    case ID_MAKE_HOME_PAGE:
    case ID_SAVE_IMAGES:
      return has_items;
    case ID_VIEW_IN_BROWSER:
      return state.pages_ready;
    case ID_EDIT_IN_PAGE_EDITOR:
      return state.pages_ready && !programs.page_editor.empty();
    case ID_UPLOAD_TO_ALBUM:
      return state.upload_ready;
    case ID_SEND_TO_PAGE_EDITOR:
      return !programs.page_editor.empty() && selected > 0;
    case ID_SEND_TO_PHOTO_TOOL:
      return !programs.photo_tool.empty() && selected > 0;
    case ID_FILE_TRANSFER:
      return !programs.file_transfer.empty() && file_transfer_runs;
    default:
      return true;
  }
}

// True means the id was handled, even when the handler returns early on its own guard; false lets
// the caller pass other ids on.
bool PublishCommands::OnCommand(int id, const PublishDocument& doc, const PublishPrograms& programs) {
  switch (id) {
    case ID_MAKE_HOME_PAGE:
      OnMakeHomePage(doc, programs);
      return true;
    case ID_SAVE_IMAGES:
      OnSaveImages(doc, programs);
      return true;
    case ID_VIEW_IN_BROWSER:
      OnViewInBrowser(programs);
      return true;
    case ID_EDIT_IN_PAGE_EDITOR:
      OnEditInPageEditor(programs);
      return true;
    case ID_UPLOAD_TO_ALBUM:
      OnUploadToAlbum();
      return true;
    case ID_SEND_TO_PAGE_EDITOR:
      OnSendToPageEditor(doc, programs);
      return true;
    case ID_SEND_TO_PHOTO_TOOL:
      OnSendToPhotoTool(doc, programs);
      return true;
    case ID_FILE_TRANSFER:
      OnFileTransfer(programs);
      return true;
    default:
      return false;
  }
}

// The prompter gets both the id and its loaded text, so a seam can tell the messages apart without
// comparing strings.
void PublishCommands::Message(StringId id, PromptIcon icon) {
  seams_.prompter->message(id, std::string(LoadString(id)), icon);
}

// The index page wins when one was made. Otherwise the first photo of the whole document is used,
// not the first selected one. With no photos only the output folder comes back.
std::string PublishCommands::PageToEdit(const CWebCreateSettings& used, const PublishDocument& doc) {
  const std::string& out = used.output_folder;
  if (used.index_page) return out + IndexFileBase(used.index_file) + used.Extension();
  if (doc.items.empty()) return out;
  return out + FileBaseOfTitle(doc.items.front()->GetTitle()) + used.Extension();
}

// The wizard runs first, and nothing changes when it is cancelled. The state changes only after
// the preview page was filled, so a failed copy leaves the earlier state as it was. upload_ready
// is cleared because the upload pages come only from the i-mode save.
void PublishCommands::OnMakeHomePage(const PublishDocument& doc, const PublishPrograms& programs) {
  if (doc.items.empty()) return;
  CWebCreateSettings used;
  if (!seams_.wizard->Run(IDS_HOME_PAGE_CAPTION, doc, used)) return;

  const std::string& temp = seams_.temp_folder;
  const std::string preview = temp + kPreviewPageName;
  const std::string tmpl = seams_.html_folder + PreviewTemplateOf(doc.device, doc.target_width);
  // With an empty temp folder the preview path would be the bare file name, so that case counts as
  // a failure before any copy is tried. The values are the folder shown to the user, the link page
  // in temp and the template folder itself.
  if (temp.empty() || CopyTemplate(tmpl, preview,
                                   {{"%OUTPUT_PATH%", used.output_folder},
                                    {"%CONTENTS_FILE%", temp + kLinkPageName},
                                    {"%QTV_PATH%", seams_.html_folder}}) != TemplateResult::ok) {
    Message(IDS_OPEN_FAILED);
    return;
  }
  state_.pages_ready = true;
  state_.upload_ready = false;
  state_.page_to_view = preview;
  state_.page_to_edit = PageToEdit(used, doc);
  state_.last_output_folder = used.output_folder;

  // With a page editor the user answers yes, no or cancel. Yes opens the editor and skips the
  // browser question, cancel stops, and only no goes on to the browser question. Without an editor
  // only the browser question is asked.
  if (!programs.page_editor.empty()) {
    PromptAnswer a = seams_.prompter->ask({IDS_ASK_EDITOR, std::string(LoadString(IDS_ASK_EDITOR)),
                                           PromptButtons::yes_no_cancel, PromptIcon::question});
    if (a == PromptAnswer::yes) {
      OnEditInPageEditor(programs);
      return;
    }
    if (a != PromptAnswer::no) return;
  }
  if (seams_.prompter->ask({IDS_ASK_BROWSER, std::string(LoadString(IDS_ASK_BROWSER)), PromptButtons::yes_no,
                            PromptIcon::question}) == PromptAnswer::yes)
    OnViewInBrowser(programs);
}

void PublishCommands::OnViewInBrowser(const PublishPrograms& programs) {
  // The guard repeats the enable rule, so a direct call before a home page was made does nothing.
  // Only a missing browser is reported.
  if (!state_.pages_ready) return;
  if (platform::ShowPageInBrowser(*seams_.launcher, programs.browser_path, state_.page_to_view) ==
      platform::BrowserResult::no_browser)
    Message(IDS_NO_BROWSER, PromptIcon::stop);
}

void PublishCommands::OnEditInPageEditor(const PublishPrograms& programs) {
  if (!state_.pages_ready || programs.page_editor.empty()) return;
  ShellOpenQuoted(*seams_.launcher, programs.page_editor, state_.page_to_edit);
}

// Other devices only save pictures. Their state is cleared, which disables view, edit and upload,
// but the output folder is kept for the file transfer. i-mode also gets the folder page and the
// connect page in temp. The connect page points at the upload page in UploadFolder, which
// OnUploadToAlbum fills later.
void PublishCommands::OnSaveImages(const PublishDocument& doc, const PublishPrograms& programs) {
  (void)programs;
  if (doc.items.empty()) return;
  CWebCreateSettings used;
  if (!seams_.wizard->Run(IDS_SAVE_IMAGES_CAPTION, doc, used)) return;

  if (doc.device != DEVICE_IMODE) {
    state_.pages_ready = false;
    state_.upload_ready = false;
    state_.page_to_view.clear();
    state_.last_output_folder = used.output_folder;
    return;
  }
  const std::string& temp = seams_.temp_folder;
  const std::string& html = seams_.html_folder;
  // The copies run in order, so the connect page is not written when the folder page fails. A
  // failure leaves the state untouched.
  if (temp.empty() ||
      CopyTemplate(html + "folder.htm", temp + kFolderPageName, {{"%OUTPUT_PATH%", used.output_folder}}) !=
          TemplateResult::ok ||
      CopyTemplate(html + "connect.htm", temp + kConnectPageName,
                   {{"%UPLOAD_FILE%", UploadFolder() + kUploadPageName}}) != TemplateResult::ok) {
    Message(IDS_OPEN_FAILED);
    return;
  }
  state_.pages_ready = false;
  state_.upload_ready = true;
  state_.page_to_view = temp + kConnectPageName;
  state_.last_output_folder = used.output_folder;

  if (seams_.prompter->ask({IDS_ASK_UPLOAD, std::string(LoadString(IDS_ASK_UPLOAD)), PromptButtons::yes_no,
                            PromptIcon::question}) == PromptAnswer::yes)
    OnUploadToAlbum();
}

// The server address is checked before the stored login is loaded, and its error text is shown as
// literal text. The login is saved only after OK. The two drafts in temp are filled into the
// upload folder with a prefix that holds the password. The prefix is wiped on every path before
// the result is looked at. On failure RemoveUploadPages is called on the pages folder. On success
// the connect page kept in page_to_view is opened.
void PublishCommands::OnUploadToAlbum() {
  if (!state_.upload_ready) return;
  // The service's address first: without one no password is asked for.
  std::string error;
  const std::string base =
      AlbumServerBase(platform::read(*seams_.profile, qtv_settings::kAlbumServer), error);
  if (base.empty()) {
    seams_.prompter->message(platform::kLiteralText, error, PromptIcon::stop);
    return;
  }
  AlbumLogin login = LoadAlbumLogin(*seams_.profile, *seams_.secrets);
  if (!seams_.upload_dialog->Run(login)) return;
  SaveAlbumLogin(*seams_.profile, *seams_.secrets, login);

  std::string prefix = UploadPrefix(base, login.member_id, login.password);
  const std::string& temp = seams_.temp_folder;
  const std::string pages = UploadFolder();
  bool filled = !temp.empty() && !pages.empty() &&
                FillUploadPage(temp + kUploadDraftName, pages + kUploadPageName, prefix) &&
                FillUploadPage(temp + kThumbnailDraftName, pages + kThumbnailPageName, prefix);
  platform::WipeSecret(prefix);
  if (!filled) {
    RemoveUploadPages(pages);
    Message(IDS_OPEN_FAILED);
    return;
  }
  if (seams_.launcher->open(state_.page_to_view) == 0) Message(IDS_NO_BROWSER);
}

// The file name is taken from the title and the device's picture type and made unique in the temp
// folder. The empty check sits before the write, so nothing is written under a bare relative name.
// A negative write result or a zero start result gives a message and false.
bool PublishCommands::SendPhoto(CPhotoItem& item, int device, const std::string& program) {
  const std::string name = FileBaseOfTitle(item.GetTitle()) + PictureExtensionOf(device);
  const std::string path = MakeUniqueFileName(name, seams_.temp_folder, false);
  if (seams_.temp_folder.empty() || item.WriteImage(path, false, 0) < 0) {
    Message(IDS_FAILED);
    return false;
  }
  if (seams_.launcher->start(program, {"/i", path}) == 0) {
    Message(IDS_SEND_FAILED);
    return false;
  }
  return true;
}

void PublishCommands::OnSendToPageEditor(const PublishDocument& doc, const PublishPrograms& programs) {
  // The page editor takes one photo: with none selected nothing happens, and with more than one
  // only the message is shown.
  if (programs.page_editor.empty() || doc.selected.empty()) return;
  if (doc.selected.size() > 1) {
    Message(IDS_ONE_PHOTO_ONLY);
    return;
  }
  SendPhoto(*doc.selected.front(), doc.device, programs.page_editor);
}

void PublishCommands::OnSendToPhotoTool(const PublishDocument& doc, const PublishPrograms& programs) {
  if (programs.photo_tool.empty()) return;
  // Each selected photo is started separately, in list order. A failed send shows its message and
  // the loop goes on with the next photo.
  for (CPhotoItem* item : doc.selected) SendPhoto(*item, doc.device, programs.photo_tool);
}

void PublishCommands::OnFileTransfer(const PublishPrograms& programs) {
  if (programs.file_transfer.empty()) return;
  std::vector<std::string> args;
  // Without an earlier output folder the tool starts with no arguments. The start's result is not
  // checked.
  if (!state_.last_output_folder.empty()) args.push_back(state_.last_output_folder);
  seams_.launcher->start(programs.file_transfer, args);
}

}  // namespace qtv
