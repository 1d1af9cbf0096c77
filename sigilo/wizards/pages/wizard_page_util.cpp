// wizard_page_util.cpp - what the stamp and removal pages share: output folder
// rules, the folder page, report lists and the profile's stamp preview.
#include "wizard_page_util.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "dialog_units.h"
#include "file_chooser.h"
#include "image_file.h"
#include "image_static.h"
#include "prompter.h"
#include "report_columns.h"
#include "stamp_preview.h"
#include "sys_colors.h"
#include "utilities.h"
#include "vwm_profile.h"

namespace sigilo {

namespace fs = std::filesystem;

namespace {

// Filled through format_message with the folder path as its only argument; MakeOutputFolder shows
// it with the stop icon.
constexpr char kCannotMake[] =
    "%s を作成することができません。\n[戻る] ボタンを押して、保存場所を再設定してください。";

}  // namespace

std::string WithOneSlash(std::string folder) {
  // An empty folder is returned at once, because back() below needs at least one character.
  if (folder.empty()) return folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // After the loop, "a///" has become "a" and gains one slash, giving "a/". A lone "/" keeps its
  // only slash because the loop stops at size 1.
  if (folder.back() != '/') folder += '/';
  return folder;
}

bool MakeOutputFolder(const std::string& folder, platform::Prompter& prompter) {
  std::error_code ec;
  // An existing folder succeeds at once. An empty path skips every filesystem call and falls
  // through to the message.
  if (!folder.empty() && fs::is_directory(folder, ec)) return true;
  ec.clear();
  if (!folder.empty()) fs::create_directories(folder, ec);
  // Success is judged by the folder existing afterwards, not only by create_directories reporting
  // no error. A path that names a file leaves is_directory false.
  if (!folder.empty() && !ec && fs::is_directory(folder, ec)) return true;
  prompter.message(platform::kLiteralText, platform::format_message(kCannotMake, {folder}),
                   platform::PromptIcon::stop);
  return false;
}

// The list belongs to parent. It is flat (no root decoration), one row can be selected at a time,
// and the last column keeps its own width instead of filling the rest.
QTreeWidget* MakeReportList(QWidget* parent, const std::vector<const char*>& headers) {
  auto* list = new QTreeWidget(parent);
  QStringList labels;
  for (const char* h : headers) labels << QString::fromUtf8(h);
  list->setHeaderLabels(labels);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->header()->setStretchLastSection(false);
  return list;
}

void FitColumns(QTreeWidget* list) { ui::FitReportColumns(list); }

std::string ProfilePreviewPath(const CVWMProfile& profile) {
  const std::string& temp = profile.places().temp_folder;
  // The file name is appended with no separator added, so the temporary folder must already end in
  // "/".
  return temp.empty() ? std::string() : temp + "QZtovra-info.bmp";
}

bool ShowProfileStampPreview(const CVWMProfile& profile, const ui::SysColors& colors,
                             ui::CImageStatic* control, QSize& picture) {
  const std::string file = ProfilePreviewPath(profile);
  dImagePtr<dDirectImage> image;
  if (!file.empty()) {
    // When MakeStampPreview does not return 1, the stamp picture is copied in its place. If the
    // file still cannot be read, the copy is made again and read once more.
    if (profile.MakeStampPreview(file) != 1) CopyFileBlocks(profile.m_stampFile, file, nullptr);
    image.reset(ReadBmpForPreview(file));
    if (!image) {
      CopyFileBlocks(profile.m_stampFile, file, nullptr);
      image.reset(ReadBmpForPreview(file));
    }
  }
  // With no temporary folder or no readable file, the control is cleared and `picture` keeps its
  // old value.
  if (!image) {
    control->SetImage(nullptr);
    return false;
  }
  picture = QSize(image->width, image->height);
  const QColor ws = colors.get(ui::COLOR_APPWORKSPACE);
  // The workspace colour's components are passed in the order blue, green, red, then alpha 255, so
  // the background is fully opaque.
  const ARGB background{uint8_t(ws.blue()), uint8_t(ws.green()), uint8_t(ws.red()), 255};
  // The preview is scaled to the control's current size.
  dImagePtr<dDirectImage> shown(MakeStampPreview(image.get(), control->size(), background));
  control->SetImage(shown.get());
  return true;
}

// m_folder refers to the caller's string, which Next overwrites, so that string must outlive the
// page.
OutFolderPage::OutFolderPage(int id, const char* title, std::string& folder, platform::Prompter& prompter,
                             ui::FileChooser& chooser, unsigned buttons, QWidget* parent)
    : ui::WizardPage(id, parent),
      m_folder(folder),
      m_prompter(prompter),
      m_chooser(chooser),
      m_buttons(buttons) {
  setWindowTitle(QString::fromUtf8(title));
  setMinimumSize(ui::DluSize(294, 171));
  auto* text = new QLabel(QString::fromUtf8("作成したファイルを保存するフォルダを指定してください。"), this);
  text->setGeometry(ui::DluRect(7, 7, 280, 20));
  text->setWordWrap(true);
  m_edit = new QLineEdit(this);
  m_edit->setGeometry(ui::DluRect(7, 40, 220, 13));
  m_browse = new QPushButton(QString::fromUtf8("参照(&R)..."), this);
  m_browse->setGeometry(ui::DluRect(232, 39, 55, 15));
  connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

bool OutFolderPage::onSetActive() {
  sheet()->setWizardButtons(m_buttons);
  // The edit is refilled from the shared folder each time the page is shown.
  m_edit->setText(QString::fromStdString(m_folder));
  return true;
}

int OutFolderPage::onWizardNext() {
  const std::string text = m_edit->text().toStdString();
  // Only a truly empty edit is refused. Text made only of blanks passes on to WithOneSlash.
  if (text.empty()) {
    m_prompter.message(platform::kLiteralText, kNoFolder, platform::PromptIcon::stop);
    return kStay;
  }
  // The value is stored with exactly one trailing slash and written back, so the edit shows it.
  // For example, "out//" becomes "out/".
  m_folder = WithOneSlash(text);
  m_edit->setText(QString::fromStdString(m_folder));
  return kDefault;
}

void OutFolderPage::OnBrowse() {
  std::string start = m_edit->text().toStdString();
  // The chooser starts at the folder without its trailing slash, except a bare "/".
  if (start.size() > 1 && start.back() == '/') start.pop_back();
  std::string chosen;
  // A cancelled chooser leaves the edit unchanged.
  if (!m_chooser.ChooseFolder(this, {QString::fromUtf8("ファイルの保存場所を選択してください"), start},
                              chosen))
    return;
  m_edit->setText(QString::fromStdString(WithOneSlash(chosen)));
}

}  // namespace sigilo
