// qtv_doc_commands.cpp - the photo document's commands in the window and the
// window requests the document makes (dialogs, clipboard, drag).
#include "qtv_doc_commands.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>

#include "file_chooser.h"
#include "help_router.h"
#include "qtv_image_prop_sheet.h"
#include "image_size_dlg.h"
#include "modal_runner.h"
#include "parvo_commands.h"
#include "parvo_view.h"
#include "qtv_menus.h"
#include "qtv_strings.h"
#include "template_dlg.h"

namespace qtv {

namespace {

// The document's commands: ids and ranges CParvoDoc::OnCommand runs.
bool is_document_command(unsigned id) {
  // One inclusive range test takes every id from ID_SIZE_IMODE_STANDBY_FIRST through
  // ID_SIZE_JSKY_WALLPAPER_LAST, so the per-model size ids need no case of their own. The switch
  // then lists the single ids. Any id outside both gives false, so QueryCommand and Handle report
  // it as not theirs.
  if (id >= res::ID_SIZE_IMODE_STANDBY_FIRST && id <= res::ID_SIZE_JSKY_WALLPAPER_LAST) return true;
  switch (id) {
    case res::ID_FILE_OPEN_IMAGES:
    case res::ID_EDIT_CUT:
    case res::ID_EDIT_COPY:
    case res::ID_EDIT_PASTE:
    case res::ID_EDIT_CLEAR:
    case res::ID_EDIT_SELECT_ALL:
    case res::ID_EDIT_PROPERTIES:
    case res::ID_TEMPLATE_ADD:
    case res::ID_TEMPLATE_CLEAR:
    case res::ID_ENVIRONMENT_SETTINGS:
    case res::ID_COLOR_MODE_MONO:
    case res::ID_COLOR_MODE_GRAY4:
    case res::ID_COLOR_MODE_GRAY16:
    case res::ID_COLOR_MODE_256:
    case res::ID_COLOR_MODE_4096:
    case res::ID_SIZE_IMODE_STANDARD:
    case res::ID_SIZE_IMODE_CUSTOM:
    case res::ID_SIZE_JSKY_STANDARD:
    case res::ID_SIZE_JSKY_CUSTOM:
    case res::ID_SIZE_QUIRL_STANDARD:
    case res::ID_SIZE_QUIRL_CUSTOM:
    case res::ID_ZOOM_NORMAL:
    case res::ID_ZOOM_DOUBLE:
      return true;
    default:
      return false;
  }
}

}  // namespace

// With no runner in the services, an ExecModalRunner is created and s_.runner is pointed at it.
// RunDialog and the property sheet can then always call through s_.runner. own_runner_ keeps that
// runner alive exactly as long as this object.
CParvoDocCommands::CParvoDocCommands(DocCommandServices services) : s_(std::move(services)) {
  if (!s_.runner) {
    own_runner_ = std::make_unique<ui::ExecModalRunner>();
    s_.runner = own_runner_.get();
  }
}

CParvoDocCommands::~CParvoDocCommands() = default;

// The enabled flag comes from IsCommandEnabled. Only a command whose CommandMark has a value
// becomes checkable, and the value is its check. A mark of false gives a checkable, unchecked
// item, while no mark leaves CommandState's defaults. Ids are cast to int because the document
// takes int.
std::optional<ui::CommandState> CParvoDocCommands::QueryCommand(unsigned id) {
  if (!is_document_command(id)) return std::nullopt;
  ui::CommandState state{s_.doc->IsCommandEnabled(static_cast<int>(id))};
  if (const std::optional<bool> mark = s_.doc->CommandMark(static_cast<int>(id))) {
    state.checkable = true;
    state.checked = *mark;
  }
  return state;
}

// Every document command returns true whether or not it runs, so a call with run false only claims
// the id. OnCommand is reached only when run is true.
bool CParvoDocCommands::Handle(unsigned id, bool run) {
  if (!is_document_command(id)) return false;
  if (run) s_.doc->OnCommand(static_cast<int>(id));
  return true;
}

int CParvoDocCommands::RunDialog(QDialog& dialog) { return s_.runner->Run(dialog); }

// Without a view the index is -1.
int CParvoDocCommands::insert_index() const { return s_.view ? s_.view->insert_index() : -1; }

// The preview flag is written back from the result before the accepted test, so a change of the
// preview box is kept even when the chooser is cancelled. On cancel, paths is left as it was.
bool CParvoDocCommands::choose_images(const std::string& folder, bool& preview,
                                      std::vector<std::string>& paths) {
  ui::ChooserRequest request;
  request.filter = std::string(LoadString(IDS_OPEN_FILTER));
  request.initial_folder = folder;
  request.preview = preview;
  const ui::ChooserResult r = s_.chooser->ChooseImages(s_.parent, request);
  preview = r.preview;
  if (!r.accepted) return false;
  paths = r.files;
  return true;
}

// The sheet gets the item and settings by pointer and the same runner, help router and folders.
// The call counts as accepted only when the dialog returns QDialog::Accepted.
bool CParvoDocCommands::run_property_sheet(CPhotoItem& item, CConvertSettings& settings, StringId caption_id,
                                           bool several) {
  PropSheetServices ps;
  ps.profile = s_.profile;
  ps.runner = s_.runner;
  ps.help = s_.help;
  ps.data_folder = s_.data_folder;
  ps.temp_folder = s_.temp_folder;
  CImagePropSheet sheet(&item, &settings, several, caption_id, ps, s_.parent);
  return RunDialog(sheet) == QDialog::Accepted;
}

bool CParvoDocCommands::run_add_template(const CConvertSettings& settings, const dPseudoImage* base,
                                         std::string& path) {
  // The dialog starts in a subfolder of data_folder, which ends in "/", so plain concatenation
  // makes the path.
  CAddTemplateDlg dlg(s_.profile, *s_.chooser, s_.progress, s_.data_folder + "i-mode/お天気", s_.parent);
  dlg.m_pSettings = &settings;
  dlg.m_pBaseImage = base;
  if (s_.help) dlg.onHelp = [this](uint32_t id) { s_.help->ShowHelp(id, platform::HelpCommand::context); };
  // A cancel or an accepted dialog with an empty path both give false, and path is left unchanged.
  // The help hook is installed only when a help router exists.
  if (RunDialog(dlg) != QDialog::Accepted || dlg.m_strPath.empty()) return false;
  path = dlg.m_strPath;
  return true;
}

bool CParvoDocCommands::run_image_size(int& width, int& height) {
  CImageSizeDlg dlg(nullptr);  // no parent, as the size commands ask
  dlg.m_nWidth = static_cast<uint32_t>(width);
  dlg.m_nHeight = static_cast<uint32_t>(height);
  if (s_.help) dlg.onHelp = [this](uint32_t id) { s_.help->ShowHelp(id, platform::HelpCommand::context); };
  // Width and height are copied back only when the dialog is accepted, so a cancel leaves the
  // caller's values as they were.
  if (RunDialog(dlg) != QDialog::Accepted) return false;
  width = static_cast<int>(dlg.m_nWidth);
  height = static_cast<int>(dlg.m_nHeight);
  return true;
}

void CParvoDocCommands::add_to_recent_file(const std::string& path) {
  if (s_.add_recent) s_.add_recent(path);
}

void CParvoDocCommands::set_clipboard(std::vector<uint8_t> block) {
  // Only the kParvoFrameMime format is set. The bytes are copied into the QByteArray, and
  // QClipboard takes ownership of the mime object.
  auto* mime = new QMimeData;
  mime->setData(kParvoFrameMime, QByteArray(reinterpret_cast<const char*>(block.data()),
                                            static_cast<qsizetype>(block.size())));
  QApplication::clipboard()->setMimeData(mime);
}

PasteSource CParvoDocCommands::clipboard() const {
  return SourceFromMime(QApplication::clipboard()->mimeData());
}

// With a drag_loop the mime object stays owned here and is deleted once the loop returns its
// effect. Otherwise QDrag takes ownership of it, with the view, or the parent when there is no
// view, as the drag's owner.
DropEffect CParvoDocCommands::run_drag(CItemDataSource& source) {
  auto* mime = new CParvoMimeData(source);
  if (s_.drag_loop) {
    const DropEffect e = s_.drag_loop(mime);
    delete mime;
    return e;
  }
  auto* drag = new QDrag(s_.view ? static_cast<QObject*>(s_.view) : static_cast<QObject*>(s_.parent));
  drag->setMimeData(mime);
  // Move is the default action. The result is mapped to move or copy, and anything else, such as
  // an ignored drop, gives none.
  const Qt::DropAction a = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  drag->deleteLater();
  if (a == Qt::MoveAction) return DropEffect::move;
  if (a == Qt::CopyAction) return DropEffect::copy;
  return DropEffect::none;
}

}  // namespace qtv
