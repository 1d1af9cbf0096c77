// vwm_stamp_select_dlg.cpp - the stamp picture chooser: the folder's one-bit
// pictures as thumbnails, with progress while the list fills.
#include "vwm_stamp_select_dlg.h"

#include <QApplication>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>

#include <vector>

#include "dialog_units.h"
#include "file_chooser.h"
#include "image_file.h"
#include "key_store.h"
#include "progress_sink.h"
#include "sigilo_menus.h"
#include "sigilo_settings.h"
#include "stamp_page_host.h"
#include "thumb_list_box.h"
#include "utilities.h"
#include "vwm_profile.h"

namespace sigilo {

namespace {

// Folders compare without their trailing "/".
std::string without_slash(std::string folder) {
  // This works on the by-value copy, so the caller's string is left unchanged.
  RemoveTrailingBackslash(folder);
  return folder;
}

}  // namespace

CVWMStampSelectDlg::CVWMStampSelectDlg(StampPageHost& host, QWidget* parent)
    : ui::CResizableDlgBase(IDD, &host.userProfile(), parent), m_host(host) {
  setWindowTitle(QString::fromUtf8("透かしスタンプの選択"));
  setWindowIcon(QIcon(QPixmap::fromImage(app_icon())));
  m_group = new QGroupBox(this);
  m_group->setGeometry(ui::DluRect(7, 4, 208, 32));
  m_edit = new QLineEdit(this);
  m_edit->setReadOnly(true);
  m_edit->setGeometry(ui::DluRect(14, 16, 146, 13));
  m_browse = new QPushButton(QString::fromUtf8("変更(&B)"), this);
  m_browse->setGeometry(ui::DluRect(164, 15, 44, 14));
  m_list = new ui::CThumbListBox(host.sysColors(), this);
  m_list->setGeometry(ui::DluRect(7, 42, 208, 176));
  m_ok = new QPushButton(QStringLiteral("OK"), this);
  m_ok->setGeometry(ui::DluRect(7, 226, 50, 14));
  m_ok->setDefault(true);
  m_cancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
  m_cancel->setGeometry(ui::DluRect(61, 226, 50, 14));
  m_help = new QPushButton(QString::fromUtf8("ヘルプ(&H)"), this);
  m_help->setObjectName(QStringLiteral("IDHELP"));
  m_help->setGeometry(ui::DluRect(165, 226, 50, 14));
  resize(ui::DluSize(222, 247));

  // The list stretches both ways with the dialog, and the folder row widens while its button
  // follows the right edge. OK and Cancel stay on the bottom edge at the left, and Help stays in
  // the bottom right corner.
  AddAnchor(m_list, ui::ANCHOR_STRETCH_RIGHT | ui::ANCHOR_STRETCH_DOWN);
  AddAnchor(m_group, ui::ANCHOR_STRETCH_RIGHT);
  AddAnchor(m_edit, ui::ANCHOR_STRETCH_RIGHT);
  AddAnchor(m_browse, ui::ANCHOR_MOVE_RIGHT);
  AddAnchor(m_ok, ui::ANCHOR_MOVE_DOWN);
  AddAnchor(m_cancel, ui::ANCHOR_MOVE_DOWN);
  AddAnchor(m_help, ui::ANCHOR_MOVE_RIGHT | ui::ANCHOR_MOVE_DOWN);

  connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
  connect(m_help, &QPushButton::clicked, this, [this] { m_host.showHelp(HelpContextOfTemplate(IDD)); });
  connect(m_list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    // A double click on empty space gives an invalid index and is ignored; on an item it acts like
    // OK.
    if (index.isValid()) OnOK();
  });
}

CVWMStampSelectDlg::~CVWMStampSelectDlg() = default;

// Showing stands for the dialog's creation.
void CVWMStampSelectDlg::setVisible(bool visible) {
  // The list fills once, on the first show, and before the base class shows the window, so the
  // dialog appears already filled. Later shows only call the base.
  if (visible && !m_initialised) {
    m_initialised = true;
    OnInitDialog();
  }
  ui::CResizableDlgBase::setVisible(visible);
}

void CVWMStampSelectDlg::OnInitDialog() {
  const QSize thumb = m_host.thumbnailSize();
  m_list->InitMetrics(thumb.width(), thumb.height(), true);
  m_folder = platform::read(m_host.userProfile(), sigilo_settings::kVwmStampFolder);
  // An empty setting falls back to the 記号 folder under the stamp data folder.
  if (m_folder.empty()) m_folder = m_host.vwmProfile().places().stamp_data_folder() + "記号";
  FillStampList();
  // This is connected after the first fill, so that fill's clearSelection reaches no handler here.
  // Later refills from Browse do call OnSelChange.
  connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnSelChange(); });
}

void CVWMStampSelectDlg::FillStampList() {
  // The wait cursor set here is restored at the end, and no early return lies between the two.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_edit->setText(QString::fromStdString(m_folder));
  m_list->ResetContent();
  std::vector<std::string> names;
  ListBmpFiles(names, without_slash(m_folder));
  platform::ProgressSink& sink = m_host.progressSink();
  // Progress starts at 1 before any file. Because i counts the files before the current one, 4
  // files give per-file percents of 0, 25, 50 and 75, and the completion call follows. The loop
  // body runs only when count is above zero, so the division never sees zero.
  sink.progress(platform::PROGRESS_SHOW, 1);
  const std::string folder = without_slash(m_folder) + "/";
  const std::size_t count = names.size();
  for (std::size_t i = 0; i < count; ++i) {
    m_list->AddImageFile(QString::fromStdString(folder + names[i]));
    sink.progress(platform::PROGRESS_SHOW, platform::progress_arg(unsigned(100 * i / count), 1));
  }
  sink.progress(platform::PROGRESS_COMPLETE, 0);
  // Every fill ends with nothing selected and OK disabled, so after a refill the user must pick
  // again.
  m_list->clearSelection();
  m_ok->setEnabled(false);
  QApplication::restoreOverrideCursor();
}

void CVWMStampSelectDlg::OnSelChange() { m_ok->setEnabled(m_list->selectionModel()->hasSelection()); }

void CVWMStampSelectDlg::OnOK() {
  const QModelIndexList sel = m_list->selectionModel()->selectedIndexes();
  // With no selection, or a row whose path cannot be read, the dialog stays open and m_path keeps
  // its old value.
  if (sel.isEmpty()) return;
  QString path;
  if (!m_list->GetItemPath(sel.front().row(), path)) return;
  m_path = path.toStdString();
  accept();
}

void CVWMStampSelectDlg::OnBrowse() {
  ui::FolderRequest request{QString::fromUtf8("スタンプイラスト ファイルの場所を選択してください"),
                            without_slash(m_folder)};
  std::string chosen;
  if (!m_host.fileChooser().ChooseFolder(this, request, chosen)) return;
  // Choosing the same folder, with or without a trailing slash, skips the refill and keeps the
  // current selection.
  if (without_slash(chosen) == without_slash(m_folder)) return;
  m_folder = without_slash(chosen);
  FillStampList();
}

void CVWMStampSelectDlg::done(int result) {
  // The folder is written back on OK and on Cancel alike, but only once the dialog has been shown.
  // A dialog closed before its first show leaves the stored setting untouched.
  if (m_initialised) platform::write(m_host.userProfile(), sigilo_settings::kVwmStampFolder, m_folder);
  ui::CResizableDlgBase::done(result);
}

}  // namespace sigilo
