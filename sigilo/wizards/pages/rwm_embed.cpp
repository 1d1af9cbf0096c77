// rwm_embed.cpp - the label wizard's sheet and pages: new label, label list,
// output folder and the embedding run.
#include "rwm_embed.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <filesystem>

#include "dialog_units.h"
#include "file_chooser.h"
#include "prompter.h"
#include "qt_text.h"
#include "sigilo_strings.h"
#include "thumbnail_item.h"
#include "utilities.h"
#include "wizard_page_util.h"

namespace sigilo {

namespace {

// Default title put into the title edit each time the new-label page becomes active, replacing
// whatever was typed on an earlier visit.
constexpr const char kNewTitle[] = "新規透かしラベル";
constexpr const char kFolderPrompt[] = "ファイルの保存場所を選択してください";
// The %s is filled with the output folder by format_message when onWizardFinish cannot create that
// folder.
constexpr const char kCannotCreate[] =
    "%s を作成することができません。\n[戻る] ボタンを押して、保存場所を再設定してください。";

using ui::qs;

// Shows a failed check with the text and icon the check itself carries, so identity and
// registration failures each bring their own message.
void Tell(platform::Prompter& prompter, const LabelCheck& check) {
  prompter.message(platform::kLiteralText, check.text, check.icon);
}

}  // namespace

// ---- CRWMEmbed --------------------------------------------------------------

CRWMEmbed::CRWMEmbed(const LabelScreenEnv& env, StringId captionId, int mode, QWidget* parent, int startPage)
    : ui::WizardSheet(qs(std::string(LoadString(captionId))), parent),
      m_env(env),
      m_mode(mode),
      m_profile(env.profile, env.identity, env.places) {
  // Identity is checked first, then, in mode 0 only, that a valid label exists; either failure
  // returns before any addPage, leaving the sheet with no pages.
  setStartPage(startPage);
  const LabelCheck identity = EnsureLabelIdentity(m_profile);
  if (!identity.ok()) {
    Tell(m_env.prompter, identity);
    return;
  }
  if (mode == 0 && !HasValidLabel(m_profile)) {
    m_env.prompter.message(platform::kLiteralText, kRwmNoLabels, platform::PromptIcon::stop);
    return;
  }
  // Mode 1 gets the new-label page; every other mode gets the registered-label list. Both are
  // followed by the folder and output pages, which read what the first page stored in m_profile.
  if (mode == 1) {
    m_yourname = new CRWMyourname(*this);
    addPage(m_yourname);
  } else {
    m_labellist = new CRWMlabellist(*this);
    addPage(m_labellist);
  }
  m_folder = new CRWMfolder(*this);
  addPage(m_folder);
  m_outfile = new CRWMoutfile(*this);
  addPage(m_outfile);
}

// ---- CRWMyourname -----------------------------------------------------------

CRWMyourname::CRWMyourname(CRWMEmbed& sheet) : ui::WizardPage(IDD), m_embed(sheet) {
  setWindowTitle(QString::fromUtf8("透かしラベル設定"));
  setMinimumSize(ui::DluSize(294, 171));
  auto* caption = new QLabel(QString::fromUtf8("透かしラベル名(&L)："), this);
  caption->setGeometry(ui::DluRect(7, 9, 70, 10));
  m_title = new QLineEdit(this);
  m_title->setMaxLength(256);
  m_title->setGeometry(ui::DluRect(80, 7, 207, 13));
  caption->setBuddy(m_title);
  // Captions indexed by field number, the same index used for m_checks and m_combos.
  static const char* const labels[kLabelFieldCount] = {"名前(&N)", "住所(&A)", "電話番号(&T)",
                                                       "URL(&U)",  "ﾒｰﾙ(&M)",  "ｺﾒﾝﾄ(&C)"};
  auto* frame = new QGroupBox(QString::fromUtf8("所有者情報"), this);
  frame->setGeometry(ui::DluRect(7, 27, 280, 137));
  for (int f = 0; f < kLabelFieldCount; ++f) {
    // Rows are 20 dialog units apart: field 0 sits at y=14, field 5 at y=114, and its 14-unit
    // combo ends at 128, inside the 137-unit frame.
    const int y = 14 + f * 20;
    m_checks[f] = new QCheckBox(QString::fromUtf8(labels[f]), frame);
    m_checks[f]->setGeometry(ui::DluRect(8, y + 1, 62, 12));
    m_combos[f] = new QComboBox(frame);
    m_combos[f]->setEditable(true);
    m_combos[f]->setInsertPolicy(QComboBox::NoInsert);
    m_combos[f]->setGeometry(ui::DluRect(72, y, 200, 14));
    // A click on any box re-syncs the enabled state of every combo, not only its own.
    connect(m_checks[f], &QCheckBox::clicked, this, [this] { EnableCombos(); });
  }
}

void CRWMyourname::EnableCombos() {
  for (int f = 0; f < kLabelFieldCount; ++f) m_combos[f]->setEnabled(m_checks[f]->isChecked());
}

bool CRWMyourname::onSetActive() {
  sheet()->setWizardButtons(ui::WizardSheet::PSWIZB_NEXT);
  // Back from a later page: the label this page registered is withdrawn.
  if (m_registered) {
    WithdrawNewLabel(m_embed.profile());
    m_registered = false;
  }
  // Each activation starts over: only the name field is checked and the title is reset to the
  // default.
  for (int f = 0; f < kLabelFieldCount; ++f) m_checks[f]->setChecked(f == kFieldName);
  m_title->setText(QString::fromUtf8(kNewTitle));
  // Needed after the setChecked calls above, because QCheckBox::clicked fires only on user clicks,
  // so the connected handler does not run here.
  EnableCombos();
  for (int f = 0; f < kLabelFieldCount; ++f) {
    m_combos[f]->clear();
    // The combos are refilled on every visit from that field's history in the program's profile.
    for (const std::string& entry : LabelHistory(m_embed.env().profile, f)) m_combos[f]->addItem(qs(entry));
    m_combos[f]->setCurrentIndex(-1);  // the history is offered, not typed in
  }
  return true;
}

// Builds the label from the widgets. Texts are taken for every field, checked or not, together
// with the checked flags, and RegisterNewLabel decides what is kept. A failure keeps this page
// open with the check's own message; success sets m_registered so a later Back withdraws the
// label.
int CRWMyourname::onWizardNext() {
  NewLabel label;
  label.typed_title = m_title->text().toStdString();
  // The label's date is the day Next is pressed, not the day the page opened.
  label.date = LabelDateToday();
  for (int f = 0; f < kLabelFieldCount; ++f) {
    label.checked[f] = m_checks[f]->isChecked();
    // currentText of an editable combo is either the typed text or the history entry chosen.
    label.texts[f] = m_combos[f]->currentText().toStdString();
  }
  const LabelCheck check = RegisterNewLabel(m_embed.profile(), m_embed.env().profile, label);
  if (!check.ok()) {
    Tell(m_embed.env().prompter, check);
    return kStay;
  }
  m_registered = true;
  return kDefault;
}

// ---- CRWMlabellist ----------------------------------------------------------

CRWMlabellist::CRWMlabellist(CRWMEmbed& sheet) : ui::WizardPage(IDD), m_embed(sheet) {
  setWindowTitle(QString::fromUtf8("登録済み透かしラベルの選択"));
  setMinimumSize(ui::DluSize(294, 171));
  auto* caption = new QLabel(QString::fromUtf8("透かしラベル(&L)："), this);
  caption->setGeometry(ui::DluRect(7, 7, 100, 10));
  m_list = new QListWidget(this);
  // Sorting makes the list alphabetical by title whatever order ListLabelRows returns;
  // SelectedTitle reads item text, so it is unaffected.
  m_list->setSortingEnabled(true);
  m_list->setGeometry(ui::DluRect(7, 19, 100, 145));
  caption->setBuddy(m_list);
  auto* frame = new QGroupBox(QString::fromUtf8("所有者情報"), this);
  frame->setGeometry(ui::DluRect(114, 15, 173, 149));
  for (int f = 0; f < kLabelFieldCount; ++f) {
    m_texts[f] = new QLabel(frame);
    m_texts[f]->setGeometry(ui::DluRect(8, 14 + f * 22, 160, 18));
    m_texts[f]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_texts[f]->setWordWrap(true);
  }
  // Every selection change re-reads the label file, and a failed read shows its message again each
  // time; the fields read here are discarded.
  connect(m_list, &QListWidget::currentRowChanged, this, [this] {
    LabelFields fields;
    ShowLabel(SelectedTitle(), fields);
  });
}

// Falls back to the first row when none is current; gives an empty title when the list is empty.
std::string CRWMlabellist::SelectedTitle() const {
  QListWidgetItem* item = m_list->currentItem();
  if (!item && m_list->count() > 0) item = m_list->item(0);
  return item ? item->text().toStdString() : std::string();
}

// Only a return of 1 from ReadLabelFile counts as success, and an empty title fails without
// reading. On failure the captions are still shown, with empty texts.
bool CRWMlabellist::ShowLabel(const std::string& title, LabelFields& fields) {
  CRWMProfile& store = m_embed.profile();
  fields = {};
  bool ok = !title.empty() && store.ReadLabelFile(store.LabelPath(title), fields) == 1;
  if (!ok) {
    // Whatever a failed read left in fields is discarded.
    fields = {};
    m_embed.env().prompter.message(platform::kLiteralText, kRwmReadFailed, platform::PromptIcon::stop);
  }
  for (int f = 0; f < kLabelFieldCount; ++f)
    m_texts[f]->setText(QString::fromUtf8(LabelFieldCaption(f)) + qs(LabelFieldText(fields, f)));
  return ok;
}

bool CRWMlabellist::onSetActive() {
  sheet()->setWizardButtons(ui::WizardSheet::PSWIZB_NEXT);
  // Blocks currentRowChanged during clear, addItem and setCurrentRow, so the label is read once,
  // at the explicit ShowLabel below, rather than once per change with a possible message each
  // time.
  const QSignalBlocker quiet(m_list);
  m_list->clear();
  std::vector<LabelRow> rows;
  // A failed listing and an empty one are treated alike: message, then false.
  if (!ListLabelRows(m_embed.profile(), rows) || rows.empty()) {
    m_embed.env().prompter.message(platform::kLiteralText, kRwmNoLabels, platform::PromptIcon::stop);
    return false;
  }
  for (const LabelRow& row : rows) m_list->addItem(qs(row.title));
  m_list->setCurrentRow(0);
  LabelFields fields;
  ShowLabel(SelectedTitle(), fields);
  return true;
}

// The label is read again on Next rather than trusting what is displayed. Its title and fields go
// into the profile, where the output page shows them and the run uses them.
int CRWMlabellist::onWizardNext() {
  const std::string title = SelectedTitle();
  LabelFields fields;
  // A label that cannot be read is not embedded under an empty number.
  if (!ShowLabel(title, fields)) return kStay;
  CRWMProfile& store = m_embed.profile();
  store.m_labelTitle = title;
  store.m_label = fields;
  return kDefault;
}

// ---- CRWMfolder -------------------------------------------------------------

CRWMfolder::CRWMfolder(CRWMEmbed& sheet) : ui::WizardPage(IDD), m_embed(sheet) {
  setWindowTitle(QString::fromUtf8("ファイルを保存するフォルダの設定"));
  setMinimumSize(ui::DluSize(294, 171));
  auto* caption = new QLabel(QString::fromUtf8("保存先フォルダ(&F)："), this);
  caption->setGeometry(ui::DluRect(7, 9, 200, 10));
  m_folder = new QLineEdit(this);
  m_folder->setGeometry(ui::DluRect(7, 21, 220, 13));
  caption->setBuddy(m_folder);
  m_browse = new QPushButton(QString::fromUtf8("参照(&B)..."), this);
  m_browse->setGeometry(ui::DluRect(233, 20, 54, 14));
  auto* frame = new QGroupBox(QString::fromUtf8("出力画像ﾌｧｲﾙの形式"), this);
  frame->setGeometry(ui::DluRect(7, 45, 140, 50));
  m_jpeg = new QRadioButton(QStringLiteral("JPEG"), frame);
  m_jpeg->setGeometry(ui::DluRect(10, 14, 100, 12));
  m_bmp = new QRadioButton(QStringLiteral("BMP"), frame);
  m_bmp->setGeometry(ui::DluRect(10, 30, 100, 12));
  // Group ids 0 and 1 are the same values as store.m_fileType: 0 for JPEG, 1 for BMP.
  auto* group = new QButtonGroup(this);
  group->addButton(m_jpeg, 0);
  group->addButton(m_bmp, 1);
  connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

bool CRWMfolder::onSetActive() {
  const CRWMProfile& store = m_embed.profile();
  m_folder->setText(qs(store.m_outFolder));
  (store.m_fileType == 1 ? m_bmp : m_jpeg)->setChecked(true);
  sheet()->setWizardButtons(ui::WizardSheet::PSWIZB_BACK | ui::WizardSheet::PSWIZB_NEXT);
  return true;
}

// The chooser is started at the edit's folder without its trailing backslash; the backslash is
// added back to the result. Cancel leaves the edit unchanged.
void CRWMfolder::OnBrowse() {
  std::string start = m_folder->text().toStdString();
  RemoveTrailingBackslash(start);
  std::string chosen;
  if (!m_embed.env().chooser.ChooseFolder(this, {QString::fromUtf8(kFolderPrompt), start}, chosen)) return;
  AddTrailingBackslash(chosen);
  m_folder->setText(qs(chosen));
}

// Only emptiness is checked here; a missing folder is created later, in onWizardFinish.
int CRWMfolder::onWizardNext() {
  std::string folder = m_folder->text().toStdString();
  if (folder.empty()) {
    m_embed.env().prompter.message(platform::kLiteralText, kNoFolder, platform::PromptIcon::stop);
    return kStay;
  }
  AddTrailingBackslash(folder);
  CRWMProfile& store = m_embed.profile();
  store.m_outFolder = folder;
  store.m_fileType = m_bmp->isChecked() ? 1 : 0;
  return kDefault;
}

// ---- CRWMoutfile ------------------------------------------------------------

CRWMoutfile::CRWMoutfile(CRWMEmbed& sheet) : ui::WizardPage(IDD), m_embed(sheet) {
  setWindowTitle(QString::fromUtf8("画像ファイルリスト"));
  setMinimumSize(ui::DluSize(294, 171));
  m_folder = new QLabel(this);
  m_folder->setGeometry(ui::DluRect(7, 7, 280, 10));
  m_title = new QLabel(this);
  m_title->setGeometry(ui::DluRect(7, 20, 140, 10));
  m_date = new QLabel(this);
  m_date->setGeometry(ui::DluRect(7, 32, 140, 10));
  m_texts = new QListWidget(this);
  m_texts->setGeometry(ui::DluRect(150, 19, 137, 40));
  m_texts->setSelectionMode(QAbstractItemView::NoSelection);
  m_files = new QTreeWidget(this);
  m_files->setRootIsDecorated(false);
  // Starting with zero columns lets FillList's column check set the headers on the first fill.
  m_files->setColumnCount(0);
  m_files->setGeometry(ui::DluRect(7, 63, 280, 86));
  m_status = new QLabel(this);
  m_status->setGeometry(ui::DluRect(7, 152, 280, 18));
  m_status->setWordWrap(true);
}

// Refreshes the summary from what the earlier pages stored and rebuilds the plan on every visit.
// m_finishPressed is cleared so a later visit can run again.
bool CRWMoutfile::onSetActive() {
  sheet()->setFinishButtonText(QString::fromUtf8("作成(&M)"));
  m_status->setText(QString::fromUtf8("以下のファイルが作成されます。"));
  sheet()->setWizardButtons(ui::WizardSheet::PSWIZB_BACK | ui::WizardSheet::PSWIZB_FINISH);
  const CRWMProfile& store = m_embed.profile();
  m_folder->setText(qs(store.m_outFolder));
  m_title->setText(QString::fromUtf8("透かしラベル：") + qs(store.m_labelTitle));
  m_date->setText(QString::fromUtf8("作成日付：") + qs(store.m_label.date));
  m_texts->clear();
  for (const std::string& line : LabelTextLines(store.m_label)) m_texts->addItem(qs(line));
  FillList();
  m_finishPressed = false;
  return true;
}

void CRWMoutfile::FillList() {
  if (m_files->columnCount() != 3) {
    m_files->setColumnCount(3);
    m_files->setHeaderLabels(
        {QString::fromUtf8("タイトル"), QString::fromUtf8("出力画像ﾌｧｲﾙ"), QString::fromUtf8("ステータス")});
  }
  m_files->clear();
  const CRWMProfile& store = m_embed.profile();
  std::vector<std::pair<std::string, std::string>> items;
  // Run indexes m_rowItems, m_rows and the tree's top-level items by the same i, so null items are
  // skipped here before either list is filled.
  m_rowItems.clear();
  for (CThumbnailItem* item : m_embed.m_pItemList) {
    if (!item) continue;
    items.emplace_back(item->GetTitle(), item->GetPath());
    m_rowItems.push_back(item);
  }
  m_rows = PlanLabelEmbed(items, store.m_outFolder, store.m_fileType);
  for (const LabelEmbedRow& row : m_rows) {
    auto* line = new QTreeWidgetItem(m_files);
    line->setText(0, qs(row.display_title));
    line->setText(1, qs(row.out_name));
    // row.exists marks an output that is already present; the status column warns that it will be
    // overwritten.
    if (row.exists) line->setText(2, QString::fromUtf8(kRwmOverwriteNotice));
  }
  for (int c = 0; c < 3; ++c) m_files->resizeColumnToContents(c);
}

// The first press creates the folder if needed, hands Run to runBatch and returns false so the
// sheet stays open to show each row's status; a second press returns true. The create_directories
// error is ignored and IsFolder decides. On failure m_finishPressed stays false, so Finish can be
// pressed again.
bool CRWMoutfile::onWizardFinish() {
  if (m_finishPressed) return true;
  const std::string folder = m_embed.profile().m_outFolder;
  if (!IsFolder(folder)) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!IsFolder(folder)) {
      m_embed.env().prompter.message(platform::kLiteralText,
                                     platform::format_message(kCannotCreate, {folder}),
                                     platform::PromptIcon::stop);
      return false;
    }
  }
  m_finishPressed = true;
  sheet()->runBatch([this] { Run(); });
  return false;
}

void CRWMoutfile::Run() {
  m_status->setText(QString::fromUtf8("ファイルを作成しています。"));
  // Repaints at once so the status shows before the long run starts.
  ui::WizardSheet::repaintNow();
  CRWMProfile& store = m_embed.profile();
  if (!m_rows.empty()) {
    // Without a safe temporary folder every row fails at its working file.
    const std::string& temp = m_embed.env().places.temp_folder;
    const std::string work = temp.empty() ? std::string() : temp + kRwmWorkBmp;
    RunLabelEmbed(
        store, m_rows, store.m_fileType, work,
        [this](std::size_t i) {
          QTreeWidgetItem* line = m_files->topLevelItem(int(i));
          line->setText(2, QString::fromUtf8("作成中"));
          m_files->scrollToItem(line);
          ui::WizardSheet::repaintNow();
        },
        [this](std::size_t i, const LabelRunResult& r) {
          QTreeWidgetItem* line = m_files->topLevelItem(int(i));
          if (r.ok) {
            CThumbnailItem* item = m_rowItems[i];
            item->SetPath(m_rows[i].out_path);
            item->ReadImageInfo();
            item->SetTitle(GetImageFileTitle(m_rows[i].out_path));
          } else {
            line->setText(1, QString::fromUtf8(kRwmStopped));
          }
          line->setText(2, qs(r.status));
          ui::WizardSheet::repaintNow();
        });
    for (int c = 0; c < 3; ++c) m_files->resizeColumnToContents(c);
    m_files->scrollToItem(m_files->topLevelItem(0));
  }
  m_status->setText(QString::fromUtf8("ファイルが作成されました。「ステータス」 欄を確認してください。"));
  // Reached even with no rows. The profile is saved and m_bDone set, which the caller checks after
  // Finish.
  store.Save();
  m_embed.m_bDone = 1;
}

}  // namespace sigilo
