// rwm_detect.cpp - the label extraction sheet and its one page: the read of
// each image's label and the owner texts on a click.
#include "rwm_detect.h"

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>

#include "dialog_units.h"
#include "prompter.h"
#include "qt_text.h"
#include "sigilo_strings.h"
#include "thumbnail_item.h"
#include "utilities.h"

namespace sigilo {

namespace {

using ui::qs;

}  // namespace

CRWMDetect::CRWMDetect(const LabelScreenEnv& env, StringId captionId, bool singleImage, QWidget* parent,
                       int startPage)
    : ui::WizardSheet(qs(std::string(LoadString(captionId))), parent),
      m_singleImage(singleImage),
      m_env(env),
      m_profile(env.profile, env.identity, env.places) {
  // The start page is set before the identity check, which may leave the sheet without pages.
  setStartPage(startPage);
  const LabelCheck identity = EnsureLabelIdentity(m_profile);
  // On a failed identity check the message is shown and no page is added.
  if (!identity.ok()) {
    m_env.prompter.message(platform::kLiteralText, identity.text, identity.icon);
    return;
  }
  // The page keeps a reference to the sheet to reach its item list, profile and environment.
  m_outfile = new CRWMDoutfile(*this);
  addPage(m_outfile);
}

CRWMDoutfile::CRWMDoutfile(CRWMDetect& sheet) : ui::WizardPage(IDD), m_detect(sheet) {
  setWindowTitle(QString::fromUtf8("透かしラベル抽出画像リスト"));
  setMinimumSize(ui::DluSize(294, 171));
  m_status = new QLabel(this);
  m_status->setGeometry(ui::DluRect(7, 5, 280, 20));
  m_status->setWordWrap(true);
  m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_files = new QTreeWidget(this);
  m_files->setRootIsDecorated(false);
  // No columns until FillList first sets the four headers.
  m_files->setColumnCount(0);
  m_files->setGeometry(ui::DluRect(7, 27, 280, 80));
  m_title = new QLabel(this);
  m_title->setGeometry(ui::DluRect(7, 112, 130, 10));
  m_date = new QLabel(this);
  m_date->setGeometry(ui::DluRect(7, 124, 130, 10));
  m_texts = new QListWidget(this);
  m_texts->setGeometry(ui::DluRect(140, 111, 147, 53));
  m_texts->setSelectionMode(QAbstractItemView::NoSelection);
  // Both a click and a keyboard move refresh the details; ShowDetails ignores them before a run.
  connect(m_files, &QTreeWidget::itemClicked, this, [this] { ShowDetails(); });
  connect(m_files, &QTreeWidget::currentItemChanged, this, [this] { ShowDetails(); });
}

bool CRWMDoutfile::onSetActive() {
  sheet()->setFinishButtonText(QString::fromUtf8("抽出(&D)"));
  m_status->setText(QString::fromUtf8("リストの画像ファイルから、透かしラベルを抽出します。"));
  sheet()->setWizardButtons(ui::WizardSheet::PSWIZB_FINISH);
  FillList();
  // Cleared each time the page becomes active, so Finish runs again when the page returns and
  // details stay hidden until then.
  m_ran = false;
  return true;
}

void CRWMDoutfile::FillList() {
  // The blocker stops clear() and the inserts from firing currentItemChanged into ShowDetails
  // while m_rows and the list disagree.
  const QSignalBlocker quiet(m_files);
  if (m_files->columnCount() != 4) {
    m_files->setColumnCount(4);
    m_files->setHeaderLabels({QString::fromUtf8("タイトル"), QString::fromUtf8("画像ファイル"),
                              QString::fromUtf8("抽出ラベル"), QString::fromUtf8("ステータス")});
  }
  m_files->clear();
  m_rows.clear();
  int n = 0;
  // Null items are skipped without a number, so line i of the list and m_rows[i] stay aligned.
  // Run's callbacks and ShowDetails rely on that.
  for (CThumbnailItem* item : m_detect.m_pItemList) {
    if (!item) continue;
    LabelExtractRow row;
    row.display_title = "(" + std::to_string(++n) + ") " + item->GetTitle();
    row.path = item->GetPath();
    auto* line = new QTreeWidgetItem(m_files);
    line->setText(0, qs(row.display_title));
    line->setText(1, qs(GetImageFileName(row.path)));
    m_rows.push_back(std::move(row));
  }
  for (int c = 0; c < 4; ++c) m_files->resizeColumnToContents(c);
}

bool CRWMDoutfile::onWizardFinish() {
  // The first Finish starts the batch and returns false so the sheet stays open on the results;
  // the next Finish returns true and lets it close.
  if (m_ran) return true;
  m_ran = true;
  sheet()->runBatch([this] { Run(); });
  return false;
}

void CRWMDoutfile::Run() {
  m_status->setText(QString::fromUtf8("画像から、抽出しています。"));
  ui::WizardSheet::repaintNow();
  CRWMProfile& store = m_detect.profile();
  if (!m_rows.empty()) {
    const QSignalBlocker quiet(m_files);
    // Without a safe temporary folder every row fails at its working file.
    const std::string& temp = m_detect.env().places.temp_folder;
    // kRwmWorkBmp is appended directly, so temp_folder must end in a separator.
    const std::string work = temp.empty() ? std::string() : temp + kRwmWorkBmp;
    RunLabelExtract(
        store, m_rows, work,
        [this](std::size_t i) {
          // Index i names the same row in m_rows and in the list, because FillList built both in
          // one order.
          QTreeWidgetItem* line = m_files->topLevelItem(int(i));
          line->setText(3, QString::fromUtf8("抽出中"));
          m_files->scrollToItem(line);
          ui::WizardSheet::repaintNow();
        },
        [this](std::size_t i) {
          QTreeWidgetItem* line = m_files->topLevelItem(int(i));
          line->setText(2, qs(m_rows[i].label_column));
          line->setText(3, qs(m_rows[i].status));
          ui::WizardSheet::repaintNow();
        });
    for (int c = 0; c < 4; ++c) m_files->resizeColumnToContents(c);
    // After the run the list returns to its first line, so the user starts reading from the top.
    m_files->scrollToItem(m_files->topLevelItem(0));
  }
  m_texts->clear();
  m_status->setText(QString::fromUtf8(
      "抽出作業が終了しました。「ステータス」 "
      "欄を確認してください。タイトルをクリックすると、抽出ラベルの詳細情報が表示されます。"));
  // The profile is saved after every run, including one with no rows.
  store.Save();
  m_detect.m_bDone = 1;
}

void CRWMDoutfile::ShowDetails() {
  // No details before the first run, or while a batch is still running.
  if (!m_ran || sheet()->isRunning()) return;
  QTreeWidgetItem* line = m_files->currentItem();
  // currentItemChanged can report a current line that is not selected; only a selected line shows
  // details.
  if (!line || !line->isSelected()) return;
  const int index = m_files->indexOfTopLevelItem(line);
  // Guards against a line index outside m_rows, for example after the list changed.
  if (index < 0 || std::size_t(index) >= m_rows.size()) return;
  m_texts->clear();
  m_title->clear();
  m_date->clear();
  const LabelExtractRow& row = m_rows[std::size_t(index)];
  // The panes are cleared before this check, so a row without an extracted title shows empty panes
  // instead of the previous row's label.
  if (row.display_title.empty() || row.title.empty()) return;
  m_title->setText(QString::fromUtf8("透かしラベル：") + qs(row.title));
  m_date->setText(QString::fromUtf8("作成日付：") + qs(row.fields.date));
  for (const std::string& text : LabelTextLines(row.fields)) m_texts->addItem(qs(text));
}

}  // namespace sigilo
