/*
 * Answers and runs the document's own commands for the shared routing. QueryCommand gives a state
 * for each id it knows and std::nullopt for the rest, so the routing can go on to the application.
 * OnCommand hands six of those ids to the handlers below, and the rest of the known ids do
 * nothing. Every handler reaches the document, profile, prompter, chooser and recent list through
 * the one DocCommandServices copy in s_, so these must be set before any command arrives.
 */
#include "doc_commands.h"

#include "file_chooser.h"
#include "key_store.h"
#include "prompter.h"
#include "qzutil_doc.h"
#include "recent_files.h"
#include "sigilo_menus.h"
#include "sigilo_strings.h"
#include "utilities.h"

namespace sigilo {

namespace {
constexpr const char* kOptions = "Options";
}

std::optional<CommandState> CQZutilDocCommands::QueryCommand(unsigned id) {
  CQZutilDoc& doc = *s_.doc;
  const bool has_selection = doc.GetSelectedCount() != 0;
  switch (id) {
    case ID_FILE_OPEN_IMAGES:
      return CommandState{true};
    case ID_EDIT_CLEAR:
      return CommandState{has_selection};
    case ID_EDIT_SELECT_ALL:
      return CommandState{doc.GetCount() > 0};
    case ID_FRAME_SIZE_1:
    case ID_FRAME_SIZE_2:
    case ID_FRAME_SIZE_3: {
      // Maps the three ids to the settings 1, 2 and 3. The last field compares that setting with
      // the document's current one, so only the matching size reports true. For example,
      // ID_FRAME_SIZE_2 reports true while the setting is 2.
      const int setting = id == ID_FRAME_SIZE_1 ? 1 : id == ID_FRAME_SIZE_2 ? 2 : 3;
      return CommandState{true, true, doc.metrics().setting == setting};
    }
    // Commands whose dialogs are not part of this window yet: known here,
    // disabled.
    case ID_IMAGE_PROPERTIES:
    case ID_SHOW_IMAGE:
    case ID_SEND_THUMBNAILS:
    case ID_SEND_JPEGS:
    case ID_STAMP_EASY:
    case ID_STAMP_ILLUSTRATION:
    case ID_STAMP_TEXT:
    case ID_STAMP_REMOVE:
    case ID_LABEL_REGISTER_EMBED:
    case ID_LABEL_EMBED_REGISTERED:
    case ID_LABEL_EXTRACT:
    case ID_LABEL_MANAGE:
    case ID_CREATE_EXTRACT_PROGRAM:
      return CommandState{false};
    default:
      return std::nullopt;
  }
}

void CQZutilDocCommands::OnCommand(unsigned id) {
  switch (id) {
    case ID_FILE_OPEN_IMAGES:
      OnFileOpen();
      break;
    case ID_EDIT_CLEAR:
      OnEditDelete();
      break;
    case ID_EDIT_SELECT_ALL:
      OnEditSelectAll();
      break;
    case ID_FRAME_SIZE_1:
      OnFrameSize(1);
      break;
    case ID_FRAME_SIZE_2:
      OnFrameSize(2);
      break;
    case ID_FRAME_SIZE_3:
      OnFrameSize(3);
      break;
    default:
      break;
  }
}

void CQZutilDocCommands::OnFileOpen() {
  ChooserRequest request;
  request.filter = std::string(LoadString(139));
  // The starting folder comes from the profile under "Options". When nothing is stored there,
  // documents_folder is used instead.
  request.initial_folder = s_.profile->get_string(kOptions, LoadString(227));
  if (request.initial_folder.empty()) request.initial_folder = s_.documents_folder;
  request.preview = s_.profile->get_int(kOptions, LoadString(229), 1) != 0;
  const ChooserResult result = s_.chooser->ChooseImages(s_.parent, request);
  if (!result.accepted || result.files.empty()) return;
  bool recent_changed = false;
  for (const std::string& path : result.files) {
    // Only files that AddImageFile accepts go into the recent list, and only when a list exists.
    // Rejected files leave recent_changed false.
    if (s_.doc->AddImageFile(path, s_.doc->GetInsertIndex()) && s_.recent) {
      s_.recent->Add(path);
      recent_changed = true;
    }
  }
  // Stores the folder of the last chosen file and the preview choice, so the next dialog opens the
  // same way. The write happens even if every file was rejected.
  s_.profile->write_string(kOptions, LoadString(227), GetFolderOfPath(result.files.back()));
  s_.profile->write_int(kOptions, LoadString(229), result.preview ? 1 : 0);
  if (recent_changed && s_.recent_changed) s_.recent_changed();
  if (s_.idle_status) s_.idle_status();
  // The views are told once, after all the files have been added, instead of once per file.
  s_.doc->UpdateAllViews(HINT_LIST_CHANGED);
}

void CQZutilDocCommands::OnEditDelete() {
  const platform::PromptAnswer a = s_.prompter->ask(
      platform::Prompt{174, std::string(LoadString(174)), platform::PromptButtons::yes_no, platform::PromptIcon::none});
  // The selected items are removed only on a "yes" answer. Any other answer leaves the document
  // untouched.
  if (a == platform::PromptAnswer::yes) s_.doc->RemoveSelectedItems();
}

void CQZutilDocCommands::OnEditSelectAll() { s_.doc->SelectItem(-1, true); }

void CQZutilDocCommands::OnFrameSize(int setting) {
  CQZutilDoc& doc = *s_.doc;
  // Choosing the size already in use returns early, so the thumbnails are not rebuilt for nothing.
  if (doc.metrics().setting == setting) return;
  doc.metrics().SetScale(setting);
  doc.RebuildThumbnails(true);
}

}  // namespace sigilo
