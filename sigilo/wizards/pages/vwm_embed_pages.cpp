// vwm_embed_pages.cpp - the visible-stamp wizard's position page, easy stamp
// page, output-folder page and output page with the stamping run.
#include "vwm_embed_pages.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTreeWidget>

#include <filesystem>
#include <system_error>

#include "dialog_units.h"
#include "image_static.h"
#include "prompter.h"
#include "qt_text.h"
#include "stamp_page_host.h"
#include "thumbnail_item.h"
#include "utilities.h"
#include "vwm_profile.h"
#include "vwm_run.h"
#include "wizard_places.h"

namespace sigilo {

namespace fs = std::filesystem;

namespace {

// Shown when a template file cannot be read into the profile.
constexpr char kReadFailed[] = "プロファイルの読み込みに失敗しました";
constexpr char kListed[] = "以下のファイルが作成されます。";
constexpr char kRunning[] = "ファイルを作成しています。";
constexpr char kFinished[] = "ファイルが作成されました。「ステータス」 欄を確認してください。";
// The file name under which the settings of the last stamping are written and offered again on the
// easy stamp page.
constexpr char kLastTemplate[] = "最後に使用した透かしｽﾀﾝﾌﾟ.qzt";

using ui::qs;

}  // namespace

// Plain concatenation with no separator added, so app_data_folder is expected to end with one. The
// same path is used for writing on the position page and for reading on the easy stamp page.
std::string LastTemplatePath(const WizardPlaces& places) {
  return places.app_data_folder + "Tovra/Sigilo/VWM/" + kLastTemplate;
}

// ---- Position page ----------------------------------------------------------

CVWMpos::CVWMpos(StampPageHost& host, QWidget* parent) : ui::WizardPage(IDD, parent), m_host(host) {
  setWindowTitle(QString::fromUtf8("透かしスタンプの位置選択"));
  setMinimumSize(ui::DluSize(294, 171));
  auto* frame = new QGroupBox(QString::fromUtf8("位置"), this);
  frame->setGeometry(ui::DluRect(7, 7, 180, 100));
  m_position = new QButtonGroup(this);
  // The loop below reads labels[i] for every i below kPositionCount, so this array needs at least
  // that many entries.
  static const char* const labels[] = {"左上(&1)", "右上(&2)", "中央(&3)",
                                       "左下(&4)", "右下(&5)", "繰り返し(&6)"};
  int y = ui::DluY(12);
  for (int i = 0; i < kPositionCount; ++i) {
    auto* b = new QRadioButton(QString::fromUtf8(labels[i]), frame);
    b->setGeometry(ui::DluX(8), y, ui::DluX(160), ui::DluY(11));
    m_position->addButton(b, i);
    // The position buttons sit at a 14 DLU pitch, one more than the groups on the colour and size
    // pages.
    y += ui::DluY(14);
  }
}

bool CVWMpos::onSetActive() {
  sheet()->setWizardButtons(ui::WizardSheet::PSWIZB_BACK | ui::WizardSheet::PSWIZB_NEXT);
  // The stored position is checked. A value with no matching button leaves none checked, and Next
  // then stores 0.
  if (QAbstractButton* b = m_position->button(m_host.vwmProfile().m_position)) b->setChecked(true);
  return true;
}

int CVWMpos::onWizardNext() {
  CVWMProfile& p = m_host.vwmProfile();
  // The position is stored before the template is written, so the written template includes it.
  p.m_position = m_position->checkedId() < 0 ? 0 : m_position->checkedId();
  const std::string path = LastTemplatePath(p.places());
  std::error_code ec;
  // Errors in creating the folder are ignored here. If the folder is missing, the write below
  // fails and the page reports that.
  fs::create_directories(fs::path(path).parent_path(), ec);
  // The template is replaced whole (written aside, then renamed over the
  // old one), so a failed write keeps the last one.
  if (p.WriteTemplate(path) != 0) {
    m_host.prompter().message(platform::kLiteralText, kProfileWriteFailed, platform::PromptIcon::stop);
    // When the template cannot be written, the page stays, so the wizard never moves on without
    // the last template saved.
    return kStay;
  }
  return kDefault;
}

int CVWMpos::onWizardBack() {
  // Going back stores the position but writes no template.
  m_host.vwmProfile().m_position = m_position->checkedId() < 0 ? 0 : m_position->checkedId();
  return kDefault;
}

// ---- Easy-stamp page -------------------------------------------------------

CVWMseltemp::CVWMseltemp(StampPageHost& host, QWidget* parent) : ui::WizardPage(IDD, parent), m_host(host) {
  setWindowTitle(QString::fromUtf8("簡単透かしスタンプの選択"));
  setMinimumSize(ui::DluSize(294, 171));
  m_list = new QListWidget(this);
  m_list->setGeometry(ui::DluRect(7, 7, 120, 155));
  // The list sorts by title, so the last template added below falls into its sorted place and not
  // at the end.
  m_list->setSortingEnabled(true);
  m_preview = new ui::CImageStatic(this);
  m_preview->setGeometry(ui::DluRect(135, 7, 70, 70));
  m_size = new QLabel(this);
  m_size->setGeometry(ui::DluRect(135, 82, 152, 20));
  m_size->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_position = new QLabel(this);
  m_position->setGeometry(ui::DluRect(135, 108, 152, 10));
  m_density = new QLabel(this);
  m_density->setGeometry(ui::DluRect(135, 120, 152, 10));
  m_color = new QLabel(this);
  m_color->setGeometry(ui::DluRect(135, 132, 152, 10));
  // The slot ignores a null current item, which is what the list reports while it is being
  // cleared.
  connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* now, QListWidgetItem*) {
    if (now) ShowTemplate();
  });
}

CVWMseltemp::~CVWMseltemp() = default;

bool CVWMseltemp::onSetActive() {
  // Only Next is offered, because this page starts the easy mode.
  sheet()->setWizardButtons(ui::WizardSheet::PSWIZB_NEXT);
  const CVWMProfile& p = m_host.vwmProfile();
  // While the list is rebuilt, its signals are blocked, so no template is read for each item
  // added. The single read comes after unblock.
  QSignalBlocker quiet(m_list);
  m_list->clear();
  const std::string folder = p.places().stamp_data_folder() + "WMProfile/";
  std::vector<std::string> names;
  // Template names come from the stamp data folder's WMProfile subfolder, limited to the qzt
  // extension.
  ListFilesByExt(names, folder, "qzt");
  auto add = [this](const std::string& path) {
    auto* item = new QListWidgetItem(qs(FileTitleOf(path)));
    // The full path is kept in UserRole, because the shown title alone cannot find the file again.
    item->setData(Qt::UserRole, qs(path));
    m_list->addItem(item);
    return item;
  };
  for (const std::string& n : names) add(folder + n);
  QListWidgetItem* show = nullptr;
  const std::string last = LastTemplatePath(p.places());
  // The last template, when its file exists, is added and preferred over the first item of the
  // sorted list.
  if (FileExists(last)) show = add(last);
  if (!show && m_list->count() > 0) show = m_list->item(0);
  if (show) {
    m_list->setCurrentItem(show);
    m_list->scrollToItem(show);
    quiet.unblock();
    ShowTemplate();
  }
  return true;
}

// Returns the current item's full path, or an empty string when nothing is selected.
std::string CVWMseltemp::SelectedPath() const {
  QListWidgetItem* item = m_list->currentItem();
  return item ? item->data(Qt::UserRole).toString().toStdString() : std::string();
}

// Reads the selected template into the shared profile, so each selection also replaces the
// settings that the later pages use.
void CVWMseltemp::ShowTemplate() {
  CVWMProfile& p = m_host.vwmProfile();
  if (p.ReadTemplate(SelectedPath()) != 0) {
    // On a failed read, the labels keep the text of the template shown before.
    m_host.prompter().message(platform::kLiteralText, kReadFailed, platform::PromptIcon::stop);
    return;
  }
  m_position->setText(qs(SeltempPositionText(p.m_position)));
  m_density->setText(qs(SeltempDensityText(p.m_density)));
  m_color->setText(qs(SeltempColorText(p.m_negative, p.m_color)));
  QSize picture;
  int w = 0, h = 0;
  // The size text is shown only when the preview can be drawn and a pixel size can be derived from
  // it. Otherwise the label is cleared.
  if (ShowProfileStampPreview(p, m_host.sysColors(), m_preview, picture) &&
      StampPixelSize(picture.width(), picture.height(), p.m_color, p.m_size, w, h))
    m_size->setText(qs(StampSizeText(w, h)));
  else
    m_size->clear();
}

// The selected template is read again at this point, so the profile holds exactly the template
// that was selected when Next was pressed.
int CVWMseltemp::onWizardNext() {
  const std::string path = SelectedPath();
  if (path.empty()) {
    m_host.prompter().message(platform::kLiteralText, kNoStamp, platform::PromptIcon::stop);
    return kStay;
  }
  CVWMProfile& p = m_host.vwmProfile();
  if (p.ReadTemplate(path) != 0) {
    m_host.prompter().message(platform::kLiteralText, kReadFailed, platform::PromptIcon::stop);
    return kStay;
  }
  for (const StampTarget& t : m_host.stampTargets()) {
    // StampFits returning 1 means the stamp fits that target. The first target where it does not
    // fit raises one yes/no question.
    if (p.StampFits(t.shown_width, t.shown_height) == 1) continue;
    const platform::PromptAnswer a = m_host.prompter().ask(
        {0, kCutStamp, platform::PromptButtons::yes_no, platform::PromptIcon::exclamation});
    // Answering no keeps the page. Answering yes ends the check, so the question is asked at most
    // once however many targets are too small.
    if (a != platform::PromptAnswer::yes) return kStay;
    break;
  }
  // The list is emptied when leaving the page. onSetActive fills it again on the next arrival.
  m_list->clear();
  return kDefault;
}

void CVWMseltemp::onCancel() { m_list->clear(); }

// ---- Output-folder page ----------------------------------------------------

CVWMfolder::CVWMfolder(StampPageHost& host, unsigned buttons, QWidget* parent)
    : OutFolderPage(IDD, "ファイルを保存するフォルダの設定", host.vwmProfile().m_outFolder, host.prompter(),
                    host.fileChooser(), buttons, parent) {}

// ---- Output page -----------------------------------------------------------

CVWMoutfile::CVWMoutfile(StampPageHost& host, CVWMDProfile& dprofile,
                         const std::vector<CThumbnailItem*>& items, QWidget* parent)
    : ui::WizardPage(IDD, parent), m_host(host), m_dprofile(dprofile), m_items(items) {
  setWindowTitle(QString::fromUtf8("画像ファイルリスト"));
  setMinimumSize(ui::DluSize(294, 171));
  m_message = new QLabel(this);
  m_message->setGeometry(ui::DluRect(7, 4, 280, 10));
  m_preview = new ui::CImageStatic(this);
  m_preview->setGeometry(ui::DluRect(7, 16, 50, 50));
  m_summary = new QLabel(this);
  m_summary->setGeometry(ui::DluRect(64, 16, 223, 50));
  m_summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_edit = new QLineEdit(this);
  m_edit->setReadOnly(true);
  m_edit->setGeometry(ui::DluRect(7, 70, 280, 13));
  // Five columns: title, size, output image, removal program and status. Run writes its progress
  // into column 4.
  m_list = MakeReportList(this, {"タイトル", "幅Ｘ高さ", "出力画像ﾌｧｲﾙ", "除去ﾌﾟﾛｸﾞﾗﾑ", "ステータス"});
  m_list->setGeometry(ui::DluRect(7, 87, 280, 80));
  // A preview left by an earlier sheet goes.
  m_previewFile = ProfilePreviewPath(host.vwmProfile());
  if (!m_previewFile.empty()) DeleteFileForce(m_previewFile);
}

CVWMoutfile::~CVWMoutfile() {
  if (!m_previewFile.empty()) DeleteFileForce(m_previewFile);
}

bool CVWMoutfile::onSetActive() {
  CVWMProfile& p = m_host.vwmProfile();
  // When no stamp preview can be made, the page refuses to become active. The picture size that
  // StampPixelSize needs comes from this call.
  if (!ShowProfileStampPreview(p, m_host.sysColors(), m_preview, m_picture)) return false;
  sheet()->setFinishButtonText(QString::fromUtf8("作成(&M)"));
  sheet()->setWizardButtons(ui::WizardSheet::PSWIZB_BACK | ui::WizardSheet::PSWIZB_FINISH);
  m_message->setText(QString::fromUtf8(kListed));
  int w = 0, h = 0;
  // The summary uses the stamp's pixel size for the chosen colour and size setting, derived from
  // the preview picture.
  StampPixelSize(m_picture.width(), m_picture.height(), p.m_color, p.m_size, w, h);
  m_summary->setText(qs(OutputSummaryText(w, h, p.m_position, p.m_density)));
  m_edit->setText(qs(p.m_outFolder));
  // The list is rebuilt on each arrival from the current folder and settings, and m_ran is cleared
  // so that Finish runs again.
  FillList();
  m_ran = false;
  return true;
}

void CVWMoutfile::FillList() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const CVWMProfile& p = m_host.vwmProfile();
  int w = 0, h = 0;
  StampPixelSize(m_picture.width(), m_picture.height(), p.m_color, p.m_size, w, h);
  std::vector<StampSource> sources;
  for (CThumbnailItem* item : m_items) {
    std::string kept;
    // The kept name from GetStampInfo is not used. Only whether the call returns 1 is passed on as
    // the item's flag.
    sources.push_back({item->GetPath(), item->GetTitle(), item->rotation, item->width, item->height,
                       m_dprofile.GetStampInfo(item->GetPath(), kept) == 1});
  }
  // The rows are planned from the sources in item order, together with the output folder and the
  // stamp's pixel size, so row i belongs to m_items[i].
  m_rows = PlanStampRows(sources, p.m_outFolder, w, h);
  m_list->clear();
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const StampRow& r = m_rows[i];
    auto* row = new QTreeWidgetItem(
        m_list, {qs(r.title_col), qs(r.size_col), qs(r.jpeg_col), qs(r.exe_col), qs(r.status)});
    row->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(m_items[i])));
  }
  FitColumns(m_list);
  QApplication::restoreOverrideCursor();
}

// The first press makes the folder and runs the batch, and returns false so the statuses stay in
// view. A press after the run closes the sheet.
bool CVWMoutfile::onWizardFinish() {
  if (m_ran) return true;
  if (!MakeOutputFolder(m_host.vwmProfile().m_outFolder, m_host.prompter())) return false;
  sheet()->runBatch([this] { Run(); });
  return false;
}

void CVWMoutfile::Run() {
  m_message->setText(QString::fromUtf8(kRunning));
  CVWMProfile& p = m_host.vwmProfile();
  // The loop is bounded by both the row list and the item list.
  for (size_t i = 0; i < m_rows.size() && i < m_items.size(); ++i) {
    QTreeWidgetItem* row = m_list->topLevelItem(int(i));
    row->setText(4, QString::fromUtf8(kTextRunning));
    m_list->scrollToItem(row);
    ui::WizardSheet::repaintNow();
    CThumbnailItem& item = *m_items[i];
    // Unlike the removal run, the whole item is passed here, together with both profiles and the
    // 1-based row number.
    RowResult r = RunStampRow(p, m_dprofile, m_rows[i], item, int(i) + 1);
    ApplyItemUpdate(item, r.item);
    row->setText(0, qs(r.title_col));
    // After the run, the title, output image, removal program and status columns are rewritten.
    // The planned size column stays as it was.
    row->setText(2, qs(r.jpeg_col));
    row->setText(3, qs(r.exe_col));
    row->setText(4, qs(r.status));
    ui::WizardSheet::repaintNow();
  }
  FitColumns(m_list);
  if (m_list->topLevelItemCount() > 0) m_list->scrollToItem(m_list->topLevelItem(0));
  m_message->setText(QString::fromUtf8(kFinished));
  // The stamp profile is saved once all rows have run, and m_ran then makes the next Finish press
  // close the sheet.
  p.Save();
  m_ran = true;
}

}  // namespace sigilo
