// web_create_sheet.cpp - the web page wizard's sheet and its three pages.
#include "web_create_sheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <sys/stat.h>

#include "convert_settings.h"
#include "dialog_units.h"
#include "file_chooser.h"
#include "key_store.h"
#include "prompter.h"
#include "qt_text.h"
#include "qtv_strings.h"
#include "report_columns.h"
#include "utilities.h"

namespace qtv {

namespace {

using ui::qs;

// Loads a string resource by id and passes it through qs so it can go straight into Qt widgets.
QString Str(StringId id) { return qs(LoadString(id)); }
QString U(const char* text) { return QString::fromUtf8(text); }

// The page is the parent, so Qt deletes the label with it. The label sits at a fixed box rather
// than in a layout, like every control on these pages.
QLabel* MakeLabel(QWidget* page, const char* text, const QRect& box) {
  auto* label = new QLabel(U(text), page);
  label->setGeometry(box);
  return label;
}

// The id given to the group is what Check and Checked later set and read, so ids 0 and 1 map
// directly onto the values stored in the settings.
QRadioButton* MakeRadio(QWidget* page, QButtonGroup* group, int id, const char* text, const QRect& box) {
  auto* b = new QRadioButton(U(text), page);
  b->setGeometry(box);
  group->addButton(b, id);
  return b;
}

// Does nothing when no button has that id, which leaves the group as it was.
void Check(QButtonGroup* group, int id) {
  if (QAbstractButton* b = group->button(id)) b->setChecked(true);
}
// checkedId is -1 when no button is checked, and that case maps to 0, the first choice, so a
// stored value is never negative.
int Checked(QButtonGroup* group) { return group->checkedId() < 0 ? 0 : group->checkedId(); }
void EnableGroup(QButtonGroup* group, bool on) {
  for (QAbstractButton* b : group->buttons()) b->setEnabled(on);
}

}  // namespace

// ------------------------------------------------------------------ options

CWebCreateOption::CWebCreateOption(CWebCreateSheet& sheet) : ui::WizardPage(IDD), m_owner(sheet) {
  // Every size and position on these pages is given in dialog units through DluSize and DluRect.
  setWindowTitle(U("オプションの選択"));
  setMinimumSize(ui::DluSize(294, 171));
  m_sizeLimit = new QCheckBox(U("全機種で表示可能なホームページを作成(&S)"), this);
  m_sizeLimit->setGeometry(ui::DluRect(7, 7, 280, 11));
  m_limitText =
      MakeLabel(this,
                "携帯電話では、１画面のページ（画像とHTMLの合計）が大きすぎると表示できない機種があります。"
                "オンにすると、i-modeでは5Kバイトまたは10Kバイト以内、J-Skyでは6Kバイト以内に収まるように"
                "画像の色数を減らします。画質が落ちることがあります。",
                ui::DluRect(19, 20, 268, 34));
  m_limitText->setWordWrap(true);
  m_limitText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_pageSizeLabel = MakeLabel(this, "サイズ上限 :", ui::DluRect(19, 58, 52, 11));
  // Button ids 0 and 1 become page_size in onWizardNext.
  m_pageSize = new QButtonGroup(this);
  MakeRadio(this, m_pageSize, 0, "5Kバイト(&F)", ui::DluRect(74, 58, 62, 11));
  MakeRadio(this, m_pageSize, 1, "10Kバイト(&T)", ui::DluRect(140, 58, 66, 11));

  m_indexPage = new QCheckBox(U("目次ページを作成(&L)"), this);
  m_indexPage->setGeometry(ui::DluRect(7, 80, 200, 11));
  m_titleLabel = MakeLabel(this, "目次タイトル(&T) :", ui::DluRect(19, 96, 72, 11));
  m_indexTitle = new QLineEdit(this);
  m_indexTitle->setGeometry(ui::DluRect(94, 94, 160, 14));
  // With the buddy set, the label's mnemonic moves focus to the edit.
  m_titleLabel->setBuddy(m_indexTitle);
  m_fileLabel = MakeLabel(this, "ファイル名(&F) :", ui::DluRect(19, 114, 72, 11));
  m_indexFile = new QLineEdit(this);
  m_indexFile->setGeometry(ui::DluRect(94, 112, 90, 14));
  m_fileLabel->setBuddy(m_indexFile);
  // Button ids 0 and 1 become html_ext.
  m_ext = new QButtonGroup(this);
  MakeRadio(this, m_ext, 0, "htm (&V)", ui::DluRect(190, 113, 42, 11));
  MakeRadio(this, m_ext, 1, "html (&W)", ui::DluRect(234, 113, 50, 11));

  // These connect to clicked rather than toggled, and clicked fires only on user action. So the
  // setChecked calls in onSetActive do not reach the handlers, and onSetActive refreshes the
  // enabled state itself.
  connect(m_sizeLimit, &QCheckBox::clicked, this, [this] { OnCheckSizeLimit(); });
  connect(m_indexPage, &QCheckBox::clicked, this, [this] { OnCheckIndexPage(); });
}

// Only the check box and its text are disabled here. The page-size radios already depend on
// DEVICE_IMODE in EnableLimitControls.
void CWebCreateOption::onInitPage() {
  // The handheld is never limited: the switch stays as stored, unchangeable.
  if (m_owner.deviceType() == DEVICE_QUIRL) {
    m_sizeLimit->setEnabled(false);
    m_limitText->setEnabled(false);
  }
}

// Reloads every control from the shared settings on each arrival, so values written by
// onWizardNext survive Back and Next. Only Next is offered because this page comes first when it
// is present.
bool CWebCreateOption::onSetActive() {
  sheet()->setWizardButtons(ui::WizardSheet::PSWIZB_NEXT);
  const CWebCreateSettings& s = m_owner.settings();
  m_sizeLimit->setChecked(s.size_limit != 0);
  m_indexPage->setChecked(s.index_page != 0);
  m_indexFile->setText(qs(s.index_file));
  // Any stored value other than 1 selects the first button; for example, html_ext 2 shows as htm.
  Check(m_ext, s.html_ext == 1 ? 1 : 0);
  m_indexTitle->setText(qs(s.index_title));
  Check(m_pageSize, s.page_size == 1 ? 1 : 0);
  // Enabling is refreshed after the checks are set, because setChecked above emits no clicked.
  EnableLimitControls();
  EnableIndexControls();
  return true;
}

void CWebCreateOption::EnableLimitControls() {
  // The page-size choice applies only to DEVICE_IMODE with the limit checked. For any other device
  // the radios stay disabled even when the limit is on.
  const bool on = m_owner.deviceType() == DEVICE_IMODE && m_sizeLimit->isChecked();
  m_pageSizeLabel->setEnabled(on);
  EnableGroup(m_pageSize, on);
}

void CWebCreateOption::EnableIndexControls() {
  const bool on = m_indexPage->isChecked();
  m_titleLabel->setEnabled(on);
  m_indexTitle->setEnabled(on);
  m_fileLabel->setEnabled(on);
  m_indexFile->setEnabled(on);
}

void CWebCreateOption::OnCheckSizeLimit() { EnableLimitControls(); }
void CWebCreateOption::OnCheckIndexPage() { EnableIndexControls(); }

// Copies every control back into the shared settings and never holds the wizard on this page.
int CWebCreateOption::onWizardNext() {
  CWebCreateSettings& s = m_owner.settings();
  s.size_limit = m_sizeLimit->isChecked() ? 1 : 0;
  s.page_size = Checked(m_pageSize);
  s.index_page = m_indexPage->isChecked() ? 1 : 0;
  s.index_title = m_indexTitle->text().toStdString();
  s.html_ext = Checked(m_ext);
  // The file name is stored through GetPathNoExtension, while the chosen extension is kept
  // separately in html_ext.
  s.index_file = GetPathNoExtension(m_indexFile->text().toStdString());
  return kDefault;
}

// ------------------------------------------------------------------- folder

CWebCreateFolder::CWebCreateFolder(CWebCreateSheet& sheet) : ui::WizardPage(IDD), m_owner(sheet) {
  setWindowTitle(U("出力フォルダの選択"));
  setMinimumSize(ui::DluSize(294, 171));
  auto* text = MakeLabel(this,
                         "作成したファイルを保存するフォルダを指定してください。"
                         "フォルダがない場合は、[作成] ボタンを押したときに作成されます。",
                         ui::DluRect(7, 7, 280, 30));
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_folder = new QLineEdit(this);
  m_folder->setGeometry(ui::DluRect(7, 44, 220, 14));
  m_browse = new QPushButton(U("参照(&R)..."), this);
  m_browse->setGeometry(ui::DluRect(232, 43, 55, 16));
  connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

// In images-only mode this is the first page, so Back is not offered.
bool CWebCreateFolder::onSetActive() {
  sheet()->setWizardButtons(m_owner.settings().images_only
                                ? ui::WizardSheet::PSWIZB_NEXT
                                : ui::WizardSheet::PSWIZB_BACK | ui::WizardSheet::PSWIZB_NEXT);
  m_folder->setText(qs(m_owner.settings().output_folder));
  return true;
}

// The trailing backslash is removed before the chooser sees the folder and added back afterwards.
// Without a chooser in the context, or when the choice is cancelled, the typed folder is kept and
// only normalised.
void CWebCreateFolder::OnBrowse() {
  std::string folder = m_folder->text().toStdString();
  RemoveTrailingBackslash(folder);
  if (ui::FileChooser* chooser = m_owner.context().chooser) {
    ui::FolderRequest request;
    request.prompt = Str(IDS_CHOOSE_OUTPUT_FOLDER);
    request.initial_folder = folder;
    request.caption = Str(IDS_CHOOSE_FOLDER);
    request.ok_text = Str(IDS_OK);
    request.cancel_text = Str(IDS_CANCEL);
    std::string chosen;
    if (chooser->ChooseFolder(this, request, chosen)) folder = chosen;
  }
  AddTrailingBackslash(folder);
  m_folder->setText(qs(folder));
}

// The folder is not checked here; onWizardFinish creates it when the files are written.
int CWebCreateFolder::onWizardNext() {
  std::string folder = m_folder->text().toStdString();
  AddTrailingBackslash(folder);
  m_owner.settings().output_folder = folder;
  return kDefault;
}

// --------------------------------------------------------------------- list

CWebCreateList::CWebCreateList(CWebCreateSheet& sheet) : ui::WizardPage(IDD), m_owner(sheet) {
  setWindowTitle(U("出力ファイルの確認"));
  setMinimumSize(ui::DluSize(294, 171));
  m_state = new QLabel(this);
  m_state->setGeometry(ui::DluRect(7, 5, 280, 11));
  m_list = new QTreeWidget(this);
  m_list->setGeometry(ui::DluRect(7, 18, 280, 118));
  m_list->setRootIsDecorated(false);
  m_list->setUniformRowHeights(true);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  // The columns are title, image file, HTML file, size and status. Column 3, the size, is
  // right-aligned in the header and in every row.
  m_list->setColumnCount(5);
  m_list->setHeaderLabels({Str(IDS_COLUMN_TITLE), Str(IDS_COLUMN_IMAGE_FILE), Str(IDS_COLUMN_HTML_FILE),
                           Str(IDS_COLUMN_SIZE), Str(IDS_COLUMN_STATUS)});
  m_list->headerItem()->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
  // With stretching off, FitReportColumns alone decides every column's width.
  m_list->header()->setStretchLastSection(false);
  MakeLabel(this, "出力フォルダ :", ui::DluRect(7, 144, 60, 11));
  m_folder = new QLineEdit(this);
  m_folder->setReadOnly(true);
  m_folder->setGeometry(ui::DluRect(68, 142, 219, 14));
}

// The plan is rebuilt on each arrival, since Back may have changed the folder or the options.
// m_done is cleared so that the next Finish creates the files again.
bool CWebCreateList::onSetActive() {
  sheet()->setFinishButtonText(Str(IDS_CREATE));
  m_state->setText(Str(IDS_FILES_TO_CREATE));
  sheet()->setWizardButtons(ui::WizardSheet::PSWIZB_BACK | ui::WizardSheet::PSWIZB_FINISH);
  m_folder->setText(qs(m_owner.settings().output_folder));
  FillFileList();
  m_done = false;
  return true;
}

void CWebCreateList::FillFileList() {
  // m_rows and the tree's top-level items share indices, and ShowRow relies on that.
  m_rows = qtv::FillFileList(m_owner.Job());
  m_list->clear();
  for (const FileRow& r : m_rows) {
    auto* item = new QTreeWidgetItem(
        m_list, {qs(r.title), qs(r.image_name), qs(r.page_name), qs(r.size), qs(r.status)});
    item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
  }
  ui::FitReportColumns(m_list);
}

// Called for each row while the files are written. It updates only the size and status columns,
// scrolls to the row and forces an immediate repaint, so each change shows before the next row is
// written.
void CWebCreateList::ShowRow(size_t row) {
  QTreeWidgetItem* item = m_list->topLevelItem(int(row));
  // An out-of-range row gives a null item and is ignored before m_rows is indexed.
  if (item == nullptr) return;
  item->setText(3, qs(m_rows[row].size));
  item->setText(4, qs(m_rows[row].status));
  m_list->scrollToItem(item);
  m_list->viewport()->update();
  ui::WizardSheet::repaintNow();
}

void CWebCreateList::CreateFiles() {
  qtv::CreateFiles(m_owner.Job(), m_rows, [this](size_t r) { ShowRow(r); });
  // The statuses are filled in: the status column stays inside the list.
  ui::FitReportColumns(m_list);
  // After the run the view returns to the first row.
  if (QTreeWidgetItem* first = m_list->topLevelItem(0)) m_list->scrollToItem(first);
}

// The first successful Finish starts the run and returns false, so the sheet stays open with the
// statuses shown. A later Finish finds m_done set and returns true, which closes the sheet.
bool CWebCreateList::onWizardFinish() {
  if (m_done) return true;
  std::string folder = m_owner.settings().output_folder;
  // mkdir is given the path without the trailing separator.
  RemoveTrailingBackslash(folder);
  // One missing level is made; more is the user's to fix on the folder page.
  if (!IsFolder(folder) && ::mkdir(folder.c_str(), 0777) != 0) {
    if (platform::Prompter* p = m_owner.context().prompter)
      p->ask(platform::Prompt{IDS_CANNOT_CREATE, FormatString(IDS_CANNOT_CREATE, {folder}),
                              platform::PromptButtons::ok, platform::PromptIcon::stop});
    // m_done stays false, so pressing Create again retries after the user fixes the folder.
    return false;
  }
  // Set before the batch, so any further Finish closes the sheet instead of creating the files a
  // second time.
  m_done = true;
  sheet()->runBatch([this] {
    m_state->setText(Str(IDS_CREATING_FILES));
    ui::WizardSheet::repaintNow();
    CreateFiles();
    m_state->setText(Str(IDS_FILES_CREATED));
    // Settings go back to the profile only after the files are written, and only when a profile
    // exists.
    if (m_owner.context().profile) m_owner.settings().Save(*m_owner.context().profile);
    // Marks the sheet as having produced files, so DoModal reports true even if the sheet is later
    // closed another way.
    m_owner.setCreated();
  });
  return false;
}

// -------------------------------------------------------------------- sheet

namespace {

// Without a profile, the settings start from the documents folder alone.
CWebCreateSettings ReadSettings(const WebCreateContext& c) {
  return c.profile ? CWebCreateSettings(*c.profile, c.documents_folder)
                   : CWebCreateSettings(c.documents_folder);
}

}  // namespace

CWebCreateSheet::CWebCreateSheet(StringId caption_id, const WebCreateContext& context,
                                 std::span<CPhotoItem* const> items, int target_width, int target_height,
                                 int device, QWidget* parent)
    : ui::WizardSheet(Str(caption_id), parent, context.bell),
      m_items(items.begin(), items.end()),
      m_context(context),
      m_settings(ReadSettings(context)),
      m_width(target_width),
      m_height(target_height),
      m_device(device) {
  // Only the home-page caption gets the options page; any other caption means images only.
  const bool pages = caption_id == IDS_HOME_PAGE_CAPTION;
  m_settings.images_only = pages ? 0 : 1;
  // All pages are constructed, but the options page is added only for web pages, and m_option
  // stays null otherwise. Pages show in the order they are added: options, folder, list.
  m_list = new CWebCreateList(*this);
  m_folder = new CWebCreateFolder(*this);
  if (pages) {
    m_option = new CWebCreateOption(*this);
    addPage(m_option);
  }
  addPage(m_folder);
  addPage(m_list);
}

CWebCreateSheet::~CWebCreateSheet() = default;

// True for a Finish result, or after any run even when the sheet is closed some other way.
bool CWebCreateSheet::DoModal() { return ProducedFiles(exec()); }

// Built fresh on each call. settings points at m_settings, so the job sees later edits and depends
// on the sheet staying alive.
PageJob CWebCreateSheet::Job() const {
  PageJob job;
  job.items = m_items;
  job.settings = &m_settings;
  job.target_width = m_width;
  job.target_height = m_height;
  job.device = m_device;
  job.temp_folder = m_context.temp_folder;
  job.html_folder = m_context.html_folder;
  job.upload_folder = m_context.upload_folder;
  job.prompter = m_context.prompter;
  return job;
}

}  // namespace qtv
