// rwm_label_manager_dlg.cpp - the label manager dialog: the registered labels
// listed and one deleted.
#include "rwm_label_manager_dlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dialog_units.h"
#include "prompter.h"
#include "qt_text.h"

namespace sigilo {

namespace {

// Shown when Delete is pressed with no selected row.
constexpr const char kChooseFirst[] = "リストボックスから、選んで下さい。";
constexpr const char kDeleteQuestion[] =
    "削除された透かしラベルは復元することができません。\n削除しても良いですか？";
// Title and date, then one column per label field, written at 2+f in Fill.
constexpr int kColumns = 8;

using ui::qs;

}  // namespace

// The buttons are wired before the identity check. On failure Delete is disabled and m_canOpen
// stays false, so exec rejects without showing the dialog.
CRWMLabelManagerDlg::CRWMLabelManagerDlg(const LabelScreenEnv& env, QWidget* parent)
    : QDialog(parent), m_env(env), m_profile(env.profile, env.identity, env.places) {
  setWindowTitle(QString::fromUtf8("透かしラベルの管理"));
  resize(ui::DluSize(380, 200));
  m_list = new QTreeWidget(this);
  m_list->setRootIsDecorated(false);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setColumnCount(0);
  m_delete = new QPushButton(QString::fromUtf8("ラベル削除(&D)"), this);
  m_close = new QPushButton(QString::fromUtf8("終了(&C)"), this);
  m_close->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_delete);
  buttons->addStretch(1);
  buttons->addWidget(m_close);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(ui::DluX(7), ui::DluY(7), ui::DluX(7), ui::DluY(7));
  layout->addWidget(m_list, 1);
  layout->addLayout(buttons);
  connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
  connect(m_close, &QPushButton::clicked, this, [this] { accept(); });

  // Without the identity no label can be read or deleted: nothing opens.
  const LabelCheck identity = EnsureLabelIdentity(m_profile);
  if (!identity.ok()) {
    m_env.prompter.message(platform::kLiteralText, identity.text, identity.icon);
    m_delete->setEnabled(false);
    return;
  }
  m_canOpen = true;
  Fill();
}

// Without the identity the result is set to Rejected and the dialog is never shown.
int CRWMLabelManagerDlg::exec() {
  if (!m_canOpen) {
    setResult(Rejected);
    return Rejected;
  }
  return QDialog::exec();
}

// Headers are set once. Rows are shown even when ListLabelRows fails, but Delete is enabled only
// when the listing succeeded and LabelDeleteEnabled accepts the rows.
void CRWMLabelManagerDlg::Fill() {
  if (m_list->columnCount() != kColumns) {
    m_list->setColumnCount(kColumns);
    QStringList headers;
    for (const char* h : {"透かしラベル", "作成日付", "名前", "住所", "電話番号", "URL", "ﾒｰﾙ", "ｺﾒﾝﾄ"})
      headers << QString::fromUtf8(h);
    m_list->setHeaderLabels(headers);
  }
  m_list->clear();
  std::vector<LabelRow> rows;
  const bool listed = ListLabelRows(m_profile, rows);
  for (const LabelRow& row : rows) {
    auto* line = new QTreeWidgetItem(m_list);
    line->setText(0, qs(row.title));
    line->setText(1, qs(row.fields.date));
    for (int f = 0; f < kLabelFieldCount; ++f) line->setText(2 + f, qs(LabelFieldText(row.fields, f)));
  }
  m_delete->setEnabled(listed && LabelDeleteEnabled(rows));
  for (int c = 0; c < kColumns; ++c) m_list->resizeColumnToContents(c);
}

void CRWMLabelManagerDlg::OnDelete() {
  QTreeWidgetItem* line = m_list->currentItem();
  // A current item may exist without being selected; both are required.
  if (!line || !line->isSelected()) {
    m_env.prompter.message(platform::kLiteralText, kChooseFirst);
    return;
  }
  const platform::PromptAnswer answer =
      m_env.prompter.ask({platform::kLiteralText, kDeleteQuestion, platform::PromptButtons::yes_no,
                          platform::PromptIcon::exclamation, platform::PromptAnswer::no});
  // No is the default answer. The row is deleted, which removes it from the tree, only when
  // DeleteLabel succeeds.
  if (answer == platform::PromptAnswer::yes && DeleteLabel(m_profile, line->text(0).toStdString()))
    delete line;
  if (m_list->topLevelItemCount() == 0) m_delete->setEnabled(false);
}

}  // namespace sigilo
