// vwm_detect.cpp - the stamp removal sheet with its folder page and output
// page, and the removal run over the selected items.
#include "vwm_detect.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include "dialog_units.h"
#include "file_chooser.h"
#include "qt_text.h"
#include "thumbnail_item.h"
#include "vwm_detect_pages.h"
#include "vwm_profile.h"
#include "vwm_run.h"

namespace sigilo {

namespace {

using ui::qs;

}  // namespace

// ---- Output-folder page ----------------------------------------------------

CVWMDfolder::CVWMDfolder(CVWMDProfile& dprofile, platform::Prompter& prompter, ui::FileChooser& chooser,
                         QWidget* parent)
    : OutFolderPage(IDD, "ファイルを保存するフォルダの設定", dprofile.m_outFolder, prompter, chooser,
                    ui::WizardSheet::PSWIZB_NEXT, parent) {}

// ---- Output page -----------------------------------------------------------

CVWMDoutfile::CVWMDoutfile(CVWMDProfile& dprofile, const std::vector<CThumbnailItem*>& items,
                           platform::Prompter& prompter, QWidget* parent)
    : ui::WizardPage(IDD, parent), m_dprofile(dprofile), m_items(items), m_prompter(prompter) {
  // A read-only view of the output folder, a three-column list of title, output file and status,
  // and a message label that changes as the run goes on.
  setWindowTitle(QString::fromUtf8("画像ファイルリスト"));
  setMinimumSize(ui::DluSize(294, 171));
  m_message = new QLabel(this);
  m_message->setGeometry(ui::DluRect(7, 4, 280, 10));
  m_edit = new QLineEdit(this);
  m_edit->setReadOnly(true);
  m_edit->setGeometry(ui::DluRect(7, 17, 280, 13));
  m_list = MakeReportList(this, {"タイトル", "出力画像ﾌｧｲﾙ", "ステータス"});
  m_list->setGeometry(ui::DluRect(7, 34, 280, 133));
}

// Every arrival relabels Finish and rebuilds the list from the current folder. It also clears
// m_ran, so after going back and returning, Finish runs the removal again.
bool CVWMDoutfile::onSetActive() {
  sheet()->setFinishButtonText(QString::fromUtf8("作成(&M)"));
  sheet()->setWizardButtons(ui::WizardSheet::PSWIZB_BACK | ui::WizardSheet::PSWIZB_FINISH);
  m_message->setText(QString::fromUtf8("以下のファイルが作成されます。"));
  m_edit->setText(qs(m_dprofile.m_outFolder));
  FillList();
  m_ran = false;
  return true;
}

void CVWMDoutfile::FillList() {
  // The wait cursor covers the reading of every item's removal source, which can take a while. It
  // is restored at the end of the method.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::vector<RemovalSource> sources;
  for (CThumbnailItem* item : m_items) {
    // The sources are read in item order, so row i of the plan and of the list belongs to
    // m_items[i]. Run relies on this.
    sources.push_back(ReadRemovalSource(m_dprofile, item->GetPath(), item->GetTitle()));
  }
  m_rows = PlanRemovalRows(sources, m_dprofile.m_outFolder);
  m_list->clear();
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const RemovalRow& r = m_rows[i];
    auto* row = new QTreeWidgetItem(m_list, {qs(r.title_col), qs(r.name_col), qs(r.status)});
    // Each list row also keeps its item's pointer as an integer in UserRole.
    row->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(m_items[i])));
  }
  FitColumns(m_list);
  QApplication::restoreOverrideCursor();
}

// Finish first starts the run and keeps the page open so the statuses can be read. The next press
// returns true and closes the sheet.
bool CVWMDoutfile::onWizardFinish() {
  if (m_ran) return true;
  // If the output folder cannot be made, the page stays and nothing runs.
  if (!MakeOutputFolder(m_dprofile.m_outFolder, m_prompter)) return false;
  // Run is handed to the sheet's batch runner. The false return keeps the page shown for the
  // second press.
  sheet()->runBatch([this] { Run(); });
  return false;
}

void CVWMDoutfile::Run() {
  m_message->setText(QString::fromUtf8("ファイルを作成しています。"));
  // The loop stops at the shorter of the row list and the item list.
  for (size_t i = 0; i < m_rows.size() && i < m_items.size(); ++i) {
    QTreeWidgetItem* row = m_list->topLevelItem(int(i));
    // The row is marked as running and scrolled into view. It is repainted at once so the mark
    // shows before the blocking removal of that row.
    row->setText(2, QString::fromUtf8(kTextRunning));
    m_list->scrollToItem(row);
    ui::WizardSheet::repaintNow();
    CThumbnailItem& item = *m_items[i];
    // The 1-based position of the row is passed along with the row and the item's path.
    RowResult r = RunRemovalRow(m_dprofile, m_rows[i], item.GetPath(), int(i) + 1);
    // The result's item update is applied to the thumbnail item. This is the change the caller
    // learns of through isDone().
    ApplyItemUpdate(item, r.item);
    row->setText(0, qs(r.title_col));
    row->setText(1, qs(r.name_col));
    // The row's title, output name and status are replaced by the outcome of the run.
    row->setText(2, qs(r.status));
    ui::WizardSheet::repaintNow();
  }
  FitColumns(m_list);
  if (m_list->topLevelItemCount() > 0) m_list->scrollToItem(m_list->topLevelItem(0));
  m_message->setText(QString::fromUtf8("ファイルが作成されました。「ステータス」 欄を確認してください。"));
  // The profile, and with it the output folder, is saved only after a run.
  m_dprofile.Save();
  // Once set, the next Finish press closes the sheet.
  m_ran = true;
}

// ---- Sheet -----------------------------------------------------------------

CVWMDetect::CVWMDetect(const WizardServices& services, std::vector<CThumbnailItem*> items,
                       const QString& caption, QWidget* parent, int start_page)
    : ui::WizardSheet(caption, parent), m_services(services), m_items(std::move(items)) {
  if (!m_services.chooser) {
    // The desktop's folder dialog when the caller gives no chooser.
    m_ownChooser = std::make_unique<ui::QtFileChooser>();
    m_services.chooser = m_ownChooser.get();
  }
  // The removal profile is built from the user profile and the places. It is held on the heap, so
  // the reference each page keeps stays valid for the sheet's life.
  m_dprofile = std::make_unique<CVWMDProfile>(*m_services.profile, m_services.places);
  addPage(new CVWMDfolder(*m_dprofile, *m_services.prompter, *m_services.chooser));
  // The output page keeps a reference to m_items, so the vector must stay in place for as long as
  // the page exists.
  addPage(new CVWMDoutfile(*m_dprofile, m_items, *m_services.prompter));
  // The start page is an index into the two pages added above.
  setStartPage(start_page);
}

CVWMDetect::~CVWMDetect() {
  // The pages refer to the profile: they go first.
  for (int i = pageCount() - 1; i >= 0; --i) delete page(i);
}

}  // namespace sigilo
