// template_dlg.cpp - the add-template dialog and its thumbnail list.
#include "template_dlg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHideEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>

#include <vector>

#include "dimageop.h"
#include "file_chooser.h"
#include "key_store.h"
#include "photo_dialog_rules.h"
#include "progress_sink.h"
#include "qt_text.h"
#include "qtv_settings.h"
#include "qtv_strings.h"
#include "qtv_utilities.h"

namespace qtv {

namespace {

using ui::qs;

// The file name without folder and extension.
QString FileTitle(const std::string& path) {
  // find_last_of returns npos when the path has no slash, and npos + 1 wraps to 0, so a bare name
  // is kept whole: "/t/sun.gif" gives "sun.gif", and "sun.gif" stays "sun.gif".
  std::string name = path.substr(path.find_last_of('/') + 1);
  const size_t dot = name.find_last_of('.');
  // Only a dot after the first character cuts the extension, so "sun.gif" becomes "sun" while
  // ".gif" keeps its whole name instead of turning into an empty title.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return qs(name);
}

// Adds a slash only where one is missing: ("/t", "a.gif") and ("/t/", "a.gif") both give
// "/t/a.gif". An empty folder gives the bare name.
std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Trims trailing slashes but never below one character, so "/t//" becomes "/t" and the root "/"
// stays "/". OnBrowse compares folders in this form.
std::string WithoutSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

// --- list -------------------------------------------------------------------------

CTemplateListBox::CTemplateListBox(const ui::SysColors& colors, QWidget* parent)
    : ui::CThumbListBox(colors, parent) {}

// The caller keeps ownership of base. Any resized copy made by an earlier SetCellSize is released
// first, so the list never holds an owned picture it no longer points at.
void CTemplateListBox::SetBasePicture(const dPseudoImage* base) {
  m_ownedBase.reset();
  m_pBase = base;
}

void CTemplateListBox::SetCellSize(int width, int height, bool caption) {
  // The caption takes one text line of the list's own font plus one frame width, or nothing when
  // caption is false.
  const int caption_height =
      caption ? ui::ThumbMetrics::kFrameWidth +
                    QFontMetrics(font()).size(Qt::TextSingleLine, QStringLiteral(" ")).height()
              : 0;
  const TemplateCell c = TemplateCellFor(width, height, caption_height);
  ui::ThumbMetrics m;
  m.cellWidth = c.cell_width;
  m.cellHeight = c.cell_height;
  m.thumbWidth = c.thumb_width;
  m.thumbHeight = c.thumb_height;
  m.captionHeight = c.caption_height;
  SetMetrics(m);
  // A halved cell shrinks the base picture to the thumbnail size, so later compositions draw at
  // that size. m_pBase is moved to the new copy before m_ownedBase takes it. The earlier owned
  // copy is released only after dResizeImage has read it. If the resize fails, the old base stays
  // and the new metrics still apply.
  if (c.halved && m_pBase != nullptr) {
    PseudoPtr smaller(dResizeImage(m_pBase, c.thumb_width, c.thumb_height));
    if (smaller) {
      m_pBase = smaller.get();
      m_ownedBase = std::move(smaller);
    }
  }
}

int CTemplateListBox::AddTemplateFile(const std::string& path) {
  // Refused without a base picture, settings or a path. The thumbnail size comes from the metrics
  // that SetCellSize last set.
  if (m_pBase == nullptr || m_pSettings == nullptr || path.empty()) return -1;
  PseudoPtr composed =
      ComposeTemplate(path, *m_pBase, m_pSettings->color_mode, metrics().thumbWidth, metrics().thumbHeight);
  if (!composed) return -1;
  ui::ThumbItem item;
  // Returns -1 for a template that ComposeTemplate refuses, -2 for a composed picture that could
  // not be promoted into the thumbnail, and otherwise the index that AppendItem gives.
  item.thumb.reset(dPromoteImage(composed.get()));
  if (!item.thumb) return -2;
  item.path = qs(path);
  item.title = FileTitle(path);
  return AppendItem(std::move(item));
}

// --- dialog -------------------------------------------------------------------------

CAddTemplateDlg::CAddTemplateDlg(platform::Profile* profile, ui::FileChooser& chooser,
                                 platform::ProgressSink* progress, std::string default_folder,
                                 QWidget* parent)
    : ui::CResizableDlgBase(IDD, profile, parent),
      m_chooser(chooser),
      m_pProgress(progress),
      m_strDefaultFolder(std::move(default_folder)) {
  // Fixed pixel geometry. The anchors added below keep this layout in shape when the dialog is
  // resized.
  setWindowTitle(QStringLiteral("画像にテンプレートを追加"));
  resize(460, 360);
  auto* group = new QGroupBox(QStringLiteral("テンプレートの場所"), this);
  // Object names carry the numeric control ids, or IDOK, IDCANCEL and IDHELP, so that widgets can
  // be found by name.
  group->setObjectName(QString::number(IDC_TEMPLATE_GROUP));
  group->setGeometry(8, 4, 444, 52);
  m_editFolder = new QLineEdit(this);
  m_editFolder->setObjectName(QString::number(IDC_TEMPLATE_FOLDER));
  m_editFolder->setReadOnly(true);
  m_editFolder->setGeometry(18, 24, 320, 24);
  m_btnBrowse = new QPushButton(QStringLiteral("変更(&R)..."), this);
  m_btnBrowse->setObjectName(QString::number(IDC_BROWSE));
  m_btnBrowse->setGeometry(346, 23, 96, 26);
  m_list = new CTemplateListBox(ui::SysColors::from_palette(QApplication::palette()), this);
  m_list->setObjectName(QString::number(IDC_TEMPLATE_LIST));
  m_list->setGeometry(8, 64, 444, 250);
  m_btnOk = new QPushButton(QStringLiteral("追加(&A)"), this);
  m_btnOk->setObjectName(QStringLiteral("IDOK"));
  m_btnOk->setDefault(true);
  m_btnOk->setGeometry(8, 324, 96, 26);
  auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
  cancel->setObjectName(QStringLiteral("IDCANCEL"));
  cancel->setGeometry(112, 324, 96, 26);
  auto* help = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
  help->setObjectName(QStringLiteral("IDHELP"));
  help->setGeometry(356, 324, 96, 26);

  // The list grows both ways and the folder row widens. Browse stays at the right edge, OK and
  // cancel stay at the bottom, and Help stays in the bottom-right corner.
  AddAnchor(m_list, ui::ANCHOR_STRETCH_RIGHT | ui::ANCHOR_STRETCH_DOWN);
  AddAnchor(group, ui::ANCHOR_STRETCH_RIGHT);
  AddAnchor(m_editFolder, ui::ANCHOR_STRETCH_RIGHT);
  AddAnchor(m_btnBrowse, ui::ANCHOR_MOVE_RIGHT);
  AddAnchor(m_btnOk, ui::ANCHOR_MOVE_DOWN);
  AddAnchor(cancel, ui::ANCHOR_MOVE_DOWN);
  AddAnchor(help, ui::ANCHOR_MOVE_RIGHT | ui::ANCHOR_MOVE_DOWN);

  // accept is virtual, so this connection reaches CAddTemplateDlg::accept, which records the
  // chosen path before closing.
  connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Help does nothing unless the caller has set onHelp.
  connect(help, &QPushButton::clicked, this, [this] {
    if (onHelp) onHelp(0x20000u + IDD);
  });
  connect(m_btnBrowse, &QPushButton::clicked, this, &CAddTemplateDlg::OnBrowse);
  // A double click on blank space leaves no valid current selected item, so only a double click on
  // a template closes the dialog as OK.
  connect(m_list, &QAbstractItemView::doubleClicked, this, [this] {
    if (m_list->currentIndex().isValid() && m_list->selectionModel()->hasSelection()) accept();
  });
}

void CAddTemplateDlg::setVisible(bool visible) {
  // Worked out before the base call, because afterwards isVisible() is already true.
  // m_bInitialised limits OnInitDialog to the first show, which comes after the caller has set
  // m_pSettings and m_pBaseImage.
  const bool first = visible && !isVisible() && !m_bInitialised;
  ui::CResizableDlgBase::setVisible(visible);
  if (first) OnInitDialog();
}

void CAddTemplateDlg::OnInitDialog() {
  m_bInitialised = true;
  // Settings and base go to the list before the fill, because AddTemplateFile refuses every file
  // without them. With no base picture the list stays empty.
  m_list->SetSettings(m_pSettings);
  m_list->SetBasePicture(m_pBaseImage);
  if (m_pBaseImage != nullptr) m_list->SetCellSize(m_pBaseImage->width, m_pBaseImage->height, true);
  // The stored folder wins. With no profile, or with no stored value, the constructor's default
  // folder is used.
  m_strFolder = profile() ? platform::read(*profile(), qtv_settings::kTemplateDirectory) : std::string();
  if (m_strFolder.empty()) m_strFolder = m_strDefaultFolder;
  FillList();
  connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &CAddTemplateDlg::OnSelectionChanged);
  // Nothing starts selected, so OK stays disabled until a template is picked.
  m_list->clearSelection();
  m_btnOk->setEnabled(false);
}

void CAddTemplateDlg::FillList() {
  // The wait cursor covers the whole fill. Nothing returns early, so it is always restored below.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_editFolder->setText(qs(m_strFolder));
  m_list->ResetContent();
  std::vector<std::string> names;
  // Every listed name is tried. Refused templates are skipped silently, so the list can hold fewer
  // items than there are names.
  ListTemplateFiles(names, m_strFolder);
  const int n = int(names.size());
  if (n > 0) {
    // Progress is reported only when there are files: 0 first, then TemplateFillPercent after each
    // file, and finally complete. Three files give 0, 33, 66 and 100.
    if (m_pProgress) m_pProgress->show(0, 1);
    for (int i = 0; i < n; ++i) {
      m_list->AddTemplateFile(Join(m_strFolder, names[size_t(i)]));
      if (m_pProgress) m_pProgress->show(TemplateFillPercent(i + 1, n), 1);
    }
    if (m_pProgress) m_pProgress->complete();
  }
  QApplication::restoreOverrideCursor();
  // The refill emptied the list and its selection, so the OK button is brought back in line with
  // it here.
  OnSelectionChanged();
}

void CAddTemplateDlg::OnSelectionChanged() {
  m_btnOk->setEnabled(m_list->selectionModel() && m_list->selectionModel()->hasSelection());
}

void CAddTemplateDlg::OnBrowse() {
  ui::FolderRequest request;
  request.prompt = QString::fromUtf8(kBrowsePrompt);
  request.initial_folder = m_strFolder;
  request.caption = QStringLiteral("フォルダの選択");
  request.ok_text = qs(LoadString(IDS_OK));
  request.cancel_text = qs(LoadString(IDS_CANCEL));
  std::string chosen;
  // A false result means the chooser was cancelled, and the folder and list stay as they are.
  if (!m_chooser.ChooseFolder(this, request, chosen)) return;
  // The same folder, with or without a trailing slash, is not read again.
  if (WithoutSlash(chosen) == WithoutSlash(m_strFolder)) return;
  m_strFolder = chosen;
  FillList();
  update();
}

void CAddTemplateDlg::accept() {
  const QModelIndexList selected =
      m_list->selectionModel() ? m_list->selectionModel()->selectedIndexes() : QModelIndexList();
  if (!selected.isEmpty()) {
    QString path;
    // Only the first selected row is taken. With no selection m_strPath keeps its value, and the
    // dialog closes either way.
    if (m_list->GetItemPath(selected.front().row(), path)) m_strPath = path.toStdString();
  }
  QDialog::accept();
}

void CAddTemplateDlg::hideEvent(QHideEvent* event) {
  ui::CResizableDlgBase::hideEvent(event);
  // Every close through accept or reject writes the folder. Spontaneous hides from the window
  // system do not, and neither do hides before the first show.
  if (!event->spontaneous() && m_bInitialised && profile())
    platform::write(*profile(), qtv_settings::kTemplateDirectory, m_strFolder);
}

}  // namespace qtv
