// qtv_main_frame.cpp - qtv's main window: its frame configuration, the
// image-settings bar, the panes, the close question and the document's
// listener.
#include "qtv_main_frame.h"

#include <QApplication>
#include <QLabel>
#include <QToolBar>

#include <algorithm>

#include "key_store.h"
#include "parvo_view.h"
#include "prompter.h"
#include "qt_text.h"
#include "qtv_menus.h"
#include "qtv_settings.h"
#include "qtv_strings.h"

namespace qtv {

namespace {

using ui::qs;

// The base config built from the services is filled with the resources, the main id, the three
// icon-bar ids, the title and icon, and the two progress texts.
ui::FrameConfig frame_config(const MainFrameServices& s) {
  ui::FrameConfig c(s);
  c.resources = &resources();
  c.main_id = IDR_MAINFRAME;
  c.icon_bars = {IDR_MAINFRAME, IDR_IMAGE_SETTINGS_BAR, IDR_MENU_ICONS};
  c.app_title = std::string(LoadString(IDS_APP_TITLE));
  c.app_icon = app_icon();
  c.progress_file_text = std::string(LoadString(IDS_PROCESSING_FILE));
  c.progress_general_text = std::string(LoadString(IDS_OPENING_TEMPLATE));
  return c;
}

}  // namespace

// A device or colour mode outside the listed cases leaves its pane text empty. The size is
// formatted from target_width and target_height: a Quirl standard size gives "幅 153 × 高さ 115" in
// the tests. A zoom of 1 picks IDS_ZOOM_1, and any other zoom picks IDS_ZOOM_2.
std::array<std::string, 4> PaneTextsOf(const CConvertSettings& s) {
  std::array<std::string, 4> t;
  switch (s.device) {
    case DEVICE_IMODE:
      t[0] = LoadString(IDS_DEVICE_IMODE);
      break;
    case DEVICE_QUIRL:
      t[0] = LoadString(IDS_DEVICE_QUIRL);
      break;
    case DEVICE_JSKY:
      t[0] = LoadString(IDS_DEVICE_JSKY);
      break;
    default:
      break;
  }
  switch (s.color_mode) {
    case COLOR_MODE_BILEVEL:
      t[1] = LoadString(IDS_COLOR_BILEVEL);
      break;
    case COLOR_MODE_GREY4:
      t[1] = LoadString(IDS_COLOR_GREY4);
      break;
    case COLOR_MODE_GREY16:
      t[1] = LoadString(IDS_COLOR_GREY16);
      break;
    case COLOR_MODE_332:
      t[1] = LoadString(IDS_COLOR_332);
      break;
    case COLOR_MODE_ADAPTIVE:
      t[1] = LoadString(IDS_COLOR_ADAPTIVE);
      break;
    default:
      break;
  }
  t[2] = FormatString(IDS_IMAGE_SIZE, {std::to_string(s.target_width), std::to_string(s.target_height)});
  t[3] = LoadString(s.zoom == 1 ? IDS_ZOOM_1 : IDS_ZOOM_2);
  return t;
}

// The view is set before the menus and bars are built. ApplyImageBarSetting comes last because it
// needs the image bar that AddResourceToolBar creates. The title starts with a count of "0".
CMainFrame::CMainFrame(const MainFrameServices& services) : CDocumentFrame(frame_config(services)) {
  view_ = new CParvoView(config_.colors, this);
  SetCentralView(view_);
  BuildMenus();
  AddResourceToolBar(IDR_MAINFRAME, qs(LoadString(IDS_TOOLBAR_TITLE)), res::ID_VIEW_TOOLBAR);
  AddResourceToolBar(IDR_IMAGE_SETTINGS_BAR, qs(LoadString(IDS_IMAGE_SETTINGS)), res::ID_VIEW_IMAGE_BAR);
  // Each pane's text, which sizes it, is keyed by the pane's id.
  static_assert(IDS_PANE_DEVICE == int(res::ID_INDICATOR_DEVICE) &&
                IDS_PANE_COLOR == int(res::ID_INDICATOR_COLOR) &&
                IDS_PANE_SIZE == int(res::ID_INDICATOR_SIZE) && IDS_PANE_ZOOM == int(res::ID_INDICATOR_ZOOM));
  // The pane texts are passed in device, colour, size, zoom order. UpdatePanes writes t[i] to
  // GetPane(i + 1), so these four are panes 1 to 4.
  BuildStatusBar({qs(LoadString(IDS_PANE_DEVICE)), qs(LoadString(IDS_PANE_COLOR)),
                  qs(LoadString(IDS_PANE_SIZE)), qs(LoadString(IDS_PANE_ZOOM))});
  BuildAccelerators();
  CreateNaviBar(qs(LoadString(IDS_WELCOME)), welcome_picture(), IDC_NAVI_CHECK, res::ID_VIEW_NAVIBAR);
  SetDocumentTitle(FormatString(IDS_TITLE, {"0"}));
  ApplyImageBarSetting();
}

CMainFrame::~CMainFrame() = default;

QToolBar* CMainFrame::GetImageBar() const { return GetToolBar(IDR_IMAGE_SETTINGS_BAR); }

void CMainFrame::ApplyImageBarSetting() {
  // Any nonzero profile value shows the bar, and zero hides it.
  GetImageBar()->setVisible(platform::read(*config_.profile, qtv_settings::kImageBar) != 0);
}

QSize CMainFrame::DefaultSize() const {
  // Both bars side by side with their handles and a little room.
  const int bars = GetStandardBar()->sizeHint().width() + GetImageBar()->sizeHint().width() + 24;
  // The width is never below 640: bars of 500 and 300 give 500 + 300 + 24 = 824, so 824 x 480.
  return QSize(std::max(640, bars), 480);
}

void CMainFrame::UpdatePanes() {
  if (!doc_) return;
  const std::array<std::string, 4> t = PaneTextsOf(doc_->settings());
  for (int i = 0; i < 4; ++i) GetPane(i + 1)->setText(qs(t[static_cast<size_t>(i)]));
}

bool CMainFrame::QueryClose() {
  // A missing or empty document closes without a question. Otherwise the yes/no answer decides.
  return !doc_ || doc_->GetCount() == 0 || AskYesNo(IDS_ASK_EXIT, std::string(LoadString(IDS_ASK_EXIT)));
}

void CMainFrame::OnClosing() {
  // The bar's visibility is stored as 1 or 0, which ApplyImageBarSetting reads on the next start.
  platform::write(*config_.profile, qtv_settings::kImageBar, GetImageBar()->isVisible() ? 1 : 0);
}

void CMainFrame::LoadList(const std::string& path) {
  if (doc_) doc_->LoadIniDocument(path);
}

void CMainFrame::OnActivated() {
  // Activation repaints through OnUpdate with hint 0 and no item, and only when a document exists.
  if (doc_) view_->OnUpdate(0, nullptr);
}

// The view is updated before the command states are refreshed. The panes are rebuilt only for
// HINT_CELLS_REMADE and HINT_LIST_CHANGED.
void CMainFrame::on_update(int hint, const CPhotoItem* item) {
  view_->OnUpdate(hint, item);
  UpdateCommandUI();
  if (hint == HINT_CELLS_REMADE || hint == HINT_LIST_CHANGED) UpdatePanes();
}

}  // namespace qtv
