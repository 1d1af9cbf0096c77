// sigilo_main_frame.cpp - sigilo's main window: its frame configuration, the
// panes, the close question, the temporary files removed on close and the
// document's listener.
#include "sigilo_main_frame.h"

#include <QApplication>
#include <QLabel>
#include <QToolBar>

#include "key_store.h"
#include "prompter.h"
#include "qt_text.h"
#include "qzutil_view.h"
#include "sigilo_menus.h"
#include "sigilo_strings.h"
#include "status_texts.h"
#include "utilities.h"

namespace sigilo {

namespace {

using ui::qs;

// Builds the shared frame's configuration from the services, adding the resource table, the main
// resource id, the icon bar, the title, the icon and the two progress texts from the string table.
// The constructor calls it in its initialiser list, so the base frame is built from it before
// temp_folder_ or the view exist.
ui::FrameConfig frame_config(const FrameServices& s) {
  ui::FrameConfig c(s);
  c.resources = &resources();
  c.main_id = IDR_MAINFRAME;
  c.icon_bars = {IDR_MAINFRAME};
  c.app_title = std::string(LoadString(IDS_APP_TITLE));
  c.app_icon = app_icon();
  c.progress_file_text = std::string(LoadString(IDS_PROCESSING_FILE));
  c.progress_general_text = std::string(LoadString(IDS_PROCESSING));
  return c;
}

}  // namespace

// The view is created and given the centre before the menus, tool bar, status bar, accelerators
// and welcome window. Its hover callback refreshes the panes, so the image-size pane follows the
// pointer. The title starts with a count of "0", matching an empty document.
CMainFrame::CMainFrame(const FrameServices& services)
    : CDocumentFrame(frame_config(services)), temp_folder_(services.temp_folder) {
  view_ = new CQZutilView(config_.colors, this);
  view_->on_hover_changed = [this] { UpdatePanes(); };
  SetCentralView(view_);
  BuildMenus();
  AddResourceToolBar(IDR_MAINFRAME, qs(LoadString(IDS_TOOLBAR_TITLE)), ID_VIEW_TOOLBAR);
  BuildStatusBar({qs(LoadString(IDS_PANE_IMAGE_SIZE)), qs(LoadString(IDS_PANE_FRAME_SIZE))});
  BuildAccelerators();
  CreateNaviBar(qs(LoadString(IDS_WELCOME)), welcome_picture(), IDC_NAVI_CHECK, ID_VIEW_NAVIBAR);
  SetDocumentTitle(FormatString(IDS_TITLE, {"0"}));
}

CMainFrame::~CMainFrame() = default;

// Nothing is done without a document. Each pane is written only when its text function gives a
// value, so an empty result leaves that pane's previous text. Pane 2 takes the frame size and pane
// 1 the size of the image under the pointer.
void CMainFrame::UpdatePanes() {
  if (!doc_) return;
  if (auto t = FrameSizePaneText(doc_)) GetPane(2)->setText(qs(*t));
  if (auto t = ImageSizePaneText(doc_)) GetPane(1)->setText(qs(*t));
}

// Closing goes ahead without a question when there is no document or it holds no items. Otherwise
// the yes/no answer decides, and a "no" keeps the window open and leaves the temporary files in
// place.
bool CMainFrame::QueryClose() {
  return !doc_ || doc_->GetCount() == 0 || AskYesNo(IDS_ASK_EXIT, std::string(LoadString(IDS_ASK_EXIT)));
}

void CMainFrame::OnClosing() { RemoveTemporaryFiles(); }

// An empty folder name returns at once, so the names below are never taken relative to the working
// directory. Only the preview page and the three named folders' contents are removed; any other
// file in the temporary folder stays.
void CMainFrame::RemoveTemporaryFiles() {
  const std::string& t = temp_folder_;
  if (t.empty()) return;
  DeleteFileForce(t + platform::kTempPreviewPage);
  DeleteFolderFiles(t + platform::kTempPreviewFolder);
  DeleteFolderFiles(t + platform::kTempExportFolder);
  DeleteFolderFiles(t + platform::kTempExportFolder2);
}

void CMainFrame::LoadList(const std::string& path) {
  if (doc_) doc_->LoadImageList(path);
}

void CMainFrame::OnActivated() {
  if (doc_) doc_->UpdateAllViews(HINT_ACTIVATED);
}

// Every hint reaches the view. Only a changed list, remade cells or a changed selection also
// refresh the command states and the panes, because those are the hints that change what is
// enabled or shown there.
void CMainFrame::on_update(int hint, const CThumbnailItem* item) {
  view_->OnUpdate(hint, item);
  if (hint == HINT_LIST_CHANGED || hint == HINT_CELLS_REMADE || hint == HINT_SELECTION_CHANGED) {
    UpdateCommandUI();
    UpdatePanes();
  }
}

int CMainFrame::insert_index() const { return view_->insert_index(); }

}  // namespace sigilo
