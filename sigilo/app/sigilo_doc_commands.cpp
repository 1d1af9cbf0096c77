// sigilo_doc_commands.cpp - the document's commands in the window: open,
// delete, select all, frame sizes, properties, browser preview, page-editor
// exports and the doors to the watermark wizards.
#include "sigilo_doc_commands.h"

#include <QDialog>

#include "export_commands.h"
#include "file_chooser.h"
#include "sigilo_image_prop_sheet.h"
#include "modal_runner.h"
#include "sigilo_settings.h"
#include "user_folders.h"
#include "key_store.h"
#include "prompter.h"
#include "qzutil_doc.h"
#include "recent_file_list.h"
#include "sigilo_menus.h"
#include "sigilo_strings.h"
#include "utilities.h"
#include "wizard_doors.h"

namespace sigilo {

namespace {

// Copies each item's path, title, and stored width and height, keeping the selection order. The
// export helpers get values, not item pointers.
std::vector<ExportImage> ExportImages(const std::vector<CThumbnailItem*>& items) {
  std::vector<ExportImage> out;
  for (const CThumbnailItem* item : items)
    out.push_back({item->GetPath(), item->GetTitle(), item->width, item->height});
  return out;
}
}  // namespace

// The selection count is taken once for all cases. Ids that are not handled here give nullopt
// rather than a disabled state.
std::optional<ui::CommandState> CQZutilDocCommands::QueryCommand(unsigned id) {
  CQZutilDoc& doc = *s_.doc;
  const bool has_selection = doc.GetSelectedCount() != 0;
  switch (id) {
    case ID_FILE_OPEN_IMAGES:
      return ui::CommandState{true};
    case ID_EDIT_CLEAR:
      return ui::CommandState{has_selection};
    case ID_EDIT_SELECT_ALL:
      return ui::CommandState{doc.GetCount() > 0};
    case ID_FRAME_SIZE_1:
    case ID_FRAME_SIZE_2:
    case ID_FRAME_SIZE_3: {
      // Maps the three ids to settings 1, 2 and 3. Only the id equal to the current metrics
      // setting gets the last field set.
      const int setting = id == ID_FRAME_SIZE_1 ? 1 : id == ID_FRAME_SIZE_2 ? 2 : 3;
      return ui::CommandState{true, true, doc.metrics().setting == setting};
    }
    case ID_IMAGE_PROPERTIES:
    case ID_SHOW_IMAGE:
      return ui::CommandState{has_selection};
    case ID_SEND_THUMBNAILS:
    case ID_SEND_JPEGS:
      // Both exports need a selection and a non-empty page-editor path, the same tests their
      // handlers repeat.
      return ui::CommandState{has_selection && !s_.page_editor.empty()};
    // The wizard doors; without a runner there is no wizard to open.
    case ID_STAMP_EASY:
    case ID_STAMP_ILLUSTRATION:
    case ID_STAMP_TEXT:
      return ui::CommandState{CanRun(WizardKind::stamp) && has_selection};
    case ID_STAMP_REMOVE:
      return ui::CommandState{CanRun(WizardKind::stamp_removal) && has_selection};
    case ID_LABEL_REGISTER_EMBED:
      return ui::CommandState{CanRun(WizardKind::label_embed) && has_selection};
    // The label scan is kept between updates (LabelFileState).
    case ID_LABEL_EMBED_REGISTERED:
      return ui::CommandState{CanRun(WizardKind::label_embed) && has_selection && HasValidLabel()};
    case ID_LABEL_EXTRACT:
      return ui::CommandState{CanRun(WizardKind::label_extract) && has_selection && HasValidLabel()};
    case ID_LABEL_MANAGE:
      return ui::CommandState{CanRun(WizardKind::label_manager) && HasValidLabel()};
    case ID_CREATE_EXTRACT_PROGRAM:
      return ui::CommandState{CanRun(WizardKind::extract_program) && HasValidLabel()};
    default:
      return std::nullopt;
  }
}

// There is no runner to ask, so this is false for every kind.
bool CQZutilDocCommands::CanRun(WizardKind kind) const { return s_.wizards && s_.wizards->CanRun(kind); }

// Without a label state no label counts as valid. With one, its kept scan answers until OpenWizard
// invalidates it.
bool CQZutilDocCommands::HasValidLabel() { return s_.labels && s_.labels->HasValidLabel(); }

// Maps the id to a member handler. When run is false it only reports that the id belongs here,
// with no side effect. Unknown ids return false and call nothing.
bool CQZutilDocCommands::Handle(unsigned id, bool run) {
  using Self = CQZutilDocCommands;
  void (Self::*handler)() = nullptr;
  switch (id) {
    case ID_FILE_OPEN_IMAGES:
      handler = &Self::OnFileOpen;
      break;
    case ID_EDIT_CLEAR:
      handler = &Self::OnEditDelete;
      break;
    case ID_EDIT_SELECT_ALL:
      handler = &Self::OnEditSelectAll;
      break;
    case ID_FRAME_SIZE_1:
      handler = &Self::OnFrameSize1;
      break;
    case ID_FRAME_SIZE_2:
      handler = &Self::OnFrameSize2;
      break;
    case ID_FRAME_SIZE_3:
      handler = &Self::OnFrameSize3;
      break;
    case ID_IMAGE_PROPERTIES:
      handler = &Self::OnImageProperties;
      break;
    case ID_SHOW_IMAGE:
      handler = &Self::OnShowImage;
      break;
    case ID_SEND_THUMBNAILS:
      handler = &Self::OnSendThumbnails;
      break;
    case ID_SEND_JPEGS:
      handler = &Self::OnSendJpegs;
      break;
    case ID_STAMP_EASY:
      handler = &Self::OnStampEasy;
      break;
    case ID_STAMP_ILLUSTRATION:
      handler = &Self::OnStampIllustration;
      break;
    case ID_STAMP_TEXT:
      handler = &Self::OnStampText;
      break;
    case ID_STAMP_REMOVE:
      handler = &Self::OnStampRemove;
      break;
    case ID_LABEL_REGISTER_EMBED:
      handler = &Self::OnLabelRegisterEmbed;
      break;
    case ID_LABEL_EMBED_REGISTERED:
      handler = &Self::OnLabelEmbedRegistered;
      break;
    case ID_LABEL_EXTRACT:
      handler = &Self::OnLabelExtract;
      break;
    case ID_LABEL_MANAGE:
      handler = &Self::OnLabelManage;
      break;
    case ID_CREATE_EXTRACT_PROGRAM:
      handler = &Self::OnCreateExtractProgram;
      break;
    default:
      return false;
  }
  if (run) (this->*handler)();
  return true;
}

void CQZutilDocCommands::OnFileOpen() {
  ui::ChooserRequest request;
  request.filter = std::string(LoadString(IDS_OPEN_FILTER));
  // Starts in the last image folder stored in the profile, or in the documents folder when none is
  // stored.
  request.initial_folder = platform::read(*s_.profile, sigilo_settings::kDefaultImageDirectory);
  if (request.initial_folder.empty()) request.initial_folder = s_.documents_folder;
  request.preview = platform::read(*s_.profile, sigilo_settings::kPreviewFile) != 0;
  const ui::ChooserResult result = s_.chooser->ChooseImages(s_.parent, request);
  // A cancelled chooser or an empty result leaves both the profile and the document untouched.
  if (!result.accepted || result.files.empty()) return;
  bool recent_changed = false;
  for (const std::string& path : result.files) {
    // The insert index is asked for again for each file. Only files the document accepted go into
    // the recent list, and only when a list was given.
    if (s_.doc->AddImageFile(path, s_.doc->GetInsertIndex()) && s_.recent) {
      s_.recent->Add(path);
      recent_changed = true;
    }
  }
  // The folder of the last chosen file becomes the next starting folder. The chooser's preview
  // state is stored as 1 or 0.
  platform::write(*s_.profile, sigilo_settings::kDefaultImageDirectory, GetFolderOfPath(result.files.back()));
  platform::write(*s_.profile, sigilo_settings::kPreviewFile, result.preview ? 1 : 0);
  // The recent-list callback fires once after the loop, not once per file, and only if an entry
  // was added.
  if (recent_changed && s_.recent_changed) s_.recent_changed();
  if (s_.idle_status) s_.idle_status();
  s_.doc->UpdateAllViews(HINT_LIST_CHANGED);
}

void CQZutilDocCommands::OnEditDelete() {
  // Items are deleted only on an explicit yes. The same string id serves as the prompt's id and
  // its text.
  const platform::PromptAnswer a =
      s_.prompter->ask(platform::Prompt{IDS_DELETE, std::string(LoadString(IDS_DELETE)),
                                        platform::PromptButtons::yes_no, platform::PromptIcon::none});
  if (a == platform::PromptAnswer::yes) s_.doc->RemoveSelectedItems();
}

// Passes index -1 with true to the document's SelectItem.
void CQZutilDocCommands::OnEditSelectAll() { s_.doc->SelectItem(-1, true); }

void CQZutilDocCommands::OnFrameSize1() { OnFrameSize(1); }
void CQZutilDocCommands::OnFrameSize2() { OnFrameSize(2); }
void CQZutilDocCommands::OnFrameSize3() { OnFrameSize(3); }

void CQZutilDocCommands::OnFrameSize(int setting) {
  CQZutilDoc& doc = *s_.doc;
  // Choosing the size already in use does nothing. Otherwise the metrics are rescaled before every
  // thumbnail is rebuilt.
  if (doc.metrics().setting == setting) return;
  doc.metrics().SetScale(setting);
  doc.RebuildThumbnails(true);
}

// The first item's rotation goes to the other selected items only when the
// sheet closed with OK: a cancelled sheet changes nothing.
void CQZutilDocCommands::OnImageProperties() {
  CQZutilDoc& doc = *s_.doc;
  std::vector<CThumbnailItem*> selected;
  const int n = doc.GetSelectedItems(selected);
  if (n == 0) return;
  CThumbnailItem* first = selected.front();
  // The sheet edits only the first selected item. Passing n > 1 tells it the other selected items
  // are included.
  const bool accepted = OpenProperties(first, n > 1);
  bool removed = false;
  std::vector<CThumbnailItem*> kept;
  // OpenProperties may have removed the first item when its rebuild failed, so it is kept only
  // while the document still holds it.
  if (doc.IndexOfItem(first) >= 0) kept.push_back(first);
  for (size_t i = 1; i < selected.size(); ++i) {
    CThumbnailItem* item = selected[i];
    // For example, if the first item was turned to rotation 1, another item at 0 is set to 1 and
    // rebuilt, while one already at 1 is left as it is.
    if (accepted && item->rotation != first->rotation) {
      item->rotation = first->rotation;
      // An item whose thumbnail cannot be rebuilt leaves the document and is left out of the kept
      // list.
      if (!item->BuildThumbnail(true, doc.services())) {
        doc.RemoveItem(item);
        removed = true;
        continue;
      }
      doc.UpdateAllViews(HINT_ITEMS_CHANGED, item);
    }
    kept.push_back(item);
  }
  for (CThumbnailItem* item : kept) {
    // Rotations 1 and 3 swap the shown dimensions, so a 640x480 item at rotation 1 shows as
    // 480x640.
    const bool turned = item->rotation == 1 || item->rotation == 3;
    item->shown_width = turned ? item->height : item->width;
    item->shown_height = turned ? item->width : item->height;
  }
  // The title and the list change are updated once, after all removals.
  if (removed) {
    doc.UpdateTitle();
    doc.UpdateAllViews(HINT_LIST_CHANGED);
  }
}

// Returns true only when the sheet was accepted and the item survived its rebuild.
bool CQZutilDocCommands::OpenProperties(CThumbnailItem* item, bool several) {
  CQZutilDoc& doc = *s_.doc;
  const std::string old_title = item->GetTitle();
  const int old_rotation = item->rotation;
  // Title check for the sheet: any other item with the same title counts as taken, and the edited
  // item itself is skipped.
  auto title_taken = [&doc, item](const std::string& title) {
    for (int i = 0; i < doc.GetCount(); ++i)
      if (doc.GetItem(i) != item && doc.GetItem(i)->GetTitle() == title) return true;
    return false;
  };
  CImagePropSheet sheet(*item, doc.metrics(), several, *s_.prompter, title_taken, s_.workspace, s_.parent);
  ui::ExecModalRunner exec;
  // A runner supplied in the services replaces the real modal exec. The local exec is used only
  // when none was given.
  ui::ModalRunner& runner = s_.runner ? *s_.runner : exec;
  if (runner.Run(sheet) != QDialog::Accepted) return false;
  // A rotation change always rebuilds. A title change rebuilds only when a single item is edited.
  if ((!several && item->GetTitle() != old_title) || item->rotation != old_rotation) {
    // A failed rebuild removes the item and returns false, so the caller copies no rotation from
    // it.
    if (!item->BuildThumbnail(true, doc.services())) {
      doc.RemoveItem(item);
      doc.UpdateTitle();
      doc.UpdateAllViews(HINT_LIST_CHANGED);
      return false;
    }
  }
  doc.UpdateAllViews(HINT_ITEMS_CHANGED);
  return true;
}

namespace {

ExportSeams Seams(const DocCommandServices& s) {
  ExportSeams seams;
  seams.prompter = s.prompter;
  seams.launcher = s.launcher;
  if (s.stamp_probe)
    seams.is_stamped = [probe = s.stamp_probe](const std::string& p) { return probe->IsStamped(p); };
  return seams;
}

// Without a safe temporary folder nothing can be written: string 132.
bool HaveTempFolder(const DocCommandServices& s) {
  if (!s.temp_folder.empty()) return true;
  s.prompter->message(IDS_HTML_FAILED, std::string(LoadString(IDS_HTML_FAILED)), platform::PromptIcon::stop);
  return false;
}

}  // namespace

void CQZutilDocCommands::OnShowImage() {
  std::vector<CThumbnailItem*> selected;
  // The selection is tested first. Because of that, an empty selection returns quietly, without
  // the temp-folder message.
  if (s_.doc->GetSelectedItems(selected) == 0 || !HaveTempFolder(s_)) return;
  ShowImagesInBrowser(Seams(s_), ExportImages(selected), s_.temp_folder + platform::kTempPreviewPage,
                      s_.browser_path);
}

void CQZutilDocCommands::ShowImageInBrowser(int index) {
  CThumbnailItem* item = s_.doc->GetItem(index);
  // Previews the item at index alone on the same temporary page. An index with no item does
  // nothing.
  if (!item || !HaveTempFolder(s_)) return;
  sigilo::ShowImagesInBrowser(Seams(s_), ExportImages({item}), s_.temp_folder + platform::kTempPreviewPage,
                              s_.browser_path);
}

void CQZutilDocCommands::OnSendThumbnails() {
  std::vector<CThumbnailItem*> selected;
  // The editor path is tested first, so a missing editor returns quietly before the selection or
  // temp-folder checks.
  if (s_.page_editor.empty() || s_.doc->GetSelectedItems(selected) == 0 || !HaveTempFolder(s_)) return;
  SendThumbnails(Seams(s_), ExportImages(selected), s_.temp_folder, s_.page_editor);
}

void CQZutilDocCommands::OnSendJpegs() {
  std::vector<CThumbnailItem*> selected;
  if (s_.page_editor.empty() || s_.doc->GetSelectedItems(selected) == 0 || !HaveTempFolder(s_)) return;
  SendJpegs(Seams(s_), ExportImages(selected), s_.temp_folder, s_.page_editor);
}

// ---- Wizard doors -------------------------------------------------------------

void CQZutilDocCommands::OnStampEasy() { OpenWizard(WizardKind::stamp, IDS_STAMP_CAPTION, kStampModeEasy); }
void CQZutilDocCommands::OnStampIllustration() {
  OpenWizard(WizardKind::stamp, IDS_STAMP_CAPTION, kStampModeIllustration);
}
void CQZutilDocCommands::OnStampText() { OpenWizard(WizardKind::stamp, IDS_STAMP_CAPTION, kStampModeText); }
void CQZutilDocCommands::OnStampRemove() {
  OpenWizard(WizardKind::stamp_removal, IDS_REMOVAL_CAPTION, kNoMode);
}
void CQZutilDocCommands::OnLabelEmbedRegistered() { RunLabelEmbed(kLabelModeRegistered); }
void CQZutilDocCommands::OnLabelRegisterEmbed() { RunLabelEmbed(kLabelModeRegister); }
void CQZutilDocCommands::RunLabelEmbed(int mode) {
  OpenWizard(WizardKind::label_embed, IDS_LABEL_EMBED_CAPTION, mode);
}
void CQZutilDocCommands::OnLabelExtract() {
  OpenWizard(WizardKind::label_extract, IDS_LABEL_EXTRACT_CAPTION, kNoMode);
}
void CQZutilDocCommands::OnLabelManage() { OpenWizard(WizardKind::label_manager, kNoCaption, kNoMode); }
void CQZutilDocCommands::OnCreateExtractProgram() {
  OpenWizard(WizardKind::extract_program, kNoCaption, kNoMode);
}

WizardOutcome CQZutilDocCommands::OpenWizard(WizardKind kind, StringId caption_id, int mode) {
  CQZutilDoc& doc = *s_.doc;
  WizardRequest request;
  request.kind = kind;
  request.caption_id = caption_id;
  request.mode = mode;
  // The label manager and the extract-program wizard take no images. For them nothing is gathered
  // or checked, and request.items stays empty.
  const bool takes_images = kind != WizardKind::label_manager && kind != WizardKind::extract_program;
  if (takes_images) {
    doc.GetSelectedItems(request.items);
    std::vector<SelectedImage> images;
    for (const CThumbnailItem* item : request.items)
      images.push_back({item->width, item->height, item->GetStamped() != 0});
    // CheckSelection gets the item count and, for each selected image, its size and whether it is
    // stamped. A returned string id refuses the run and is shown as a message.
    if (const std::optional<StringId> refusal = CheckSelection(kind, doc.GetCount(), images)) {
      // The size and stamp refusals come with the exclamation icon.
      const bool warns =
          *refusal == IDS_STAMP_TOO_SMALL || *refusal == IDS_LABEL_TOO_SMALL || *refusal == IDS_LABEL_STAMPED;
      s_.prompter->message(*refusal, std::string(LoadString(*refusal)),
                           warns ? platform::PromptIcon::exclamation : platform::PromptIcon::none);
      // A refusal returns a default outcome and opens no wizard.
      return {};
    }
    // one_image is set only for extraction with exactly one selected item.
    request.one_image = kind == WizardKind::label_extract && request.items.size() == 1;
  }
  // With no runner the selection checks above still run and may show their message, but no wizard
  // opens.
  if (!s_.wizards) return {};
  const WizardOutcome outcome = s_.wizards->Run(request);
  // Label files may have been written or deleted: the next update scans.
  if (kind != WizardKind::stamp && kind != WizardKind::stamp_removal && s_.labels) s_.labels->Invalidate();
  // The extraction changes no image; the others rebuild what their run changed.
  const bool refreshes =
      kind == WizardKind::stamp || kind == WizardKind::stamp_removal || kind == WizardKind::label_embed;
  // Only a finished and done outcome rebuilds, and only the items captured before the run.
  if (refreshes && outcome.finished && outcome.done) RebuildItems(request.items);
  return outcome;
}

void CQZutilDocCommands::RebuildItems(const std::vector<CThumbnailItem*>& items) {
  CQZutilDoc& doc = *s_.doc;
  bool removed = false;
  for (CThumbnailItem* item : items) {
    // Items that are no longer in the document are skipped, so pointers taken before the wizard
    // ran are never rebuilt.
    if (doc.IndexOfItem(item) < 0) continue;
    // A file that cannot be read any more shows 136 and leaves the window.
    if (!item->BuildThumbnail(true, doc.services())) {
      doc.RemoveItem(item);
      removed = true;
    }
  }
  // The list change is broadcast once, after all removals.
  if (removed) {
    doc.UpdateTitle();
    doc.UpdateAllViews(HINT_LIST_CHANGED);
  }
  // The items-changed hint always goes out, whether or not anything was removed.
  doc.UpdateAllViews(HINT_ITEMS_CHANGED);
}

}  // namespace sigilo
