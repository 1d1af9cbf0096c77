// upload_dlg.cpp - the album upload dialog.
#include "upload_dlg.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "modal_runner.h"
#include "prompter.h"
#include "qt_text.h"
#include "qtv_strings.h"
#include "secret_store.h"

namespace qtv {

namespace {

using ui::qs;

// Overwrites what the edit held before it is cleared.
void WipeEdit(QLineEdit* edit) {
  // The edit's text is replaced by as many spaces before it is cleared, so the typed characters
  // are overwritten.
  edit->setText(QString(edit->text().size(), QChar(u' ')));
  edit->clear();
}

}  // namespace

CUploadDlg::CUploadDlg(platform::Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_prompter(prompter) {
  setWindowTitle(QStringLiteral("画像の転送"));
  setFixedSize(420, 170);
  m_group = new QGroupBox(QStringLiteral("Alboraサービス　メンバー登録情報"), this);
  m_group->setGeometry(10, 8, 290, 96);
  auto* idLabel = new QLabel(QStringLiteral("メンバーID(&M)"), m_group);
  idLabel->setGeometry(10, 26, 100, 24);
  m_memberId = new QLineEdit(m_group);
  m_memberId->setObjectName(QString::number(IDC_MEMBER_ID));
  m_memberId->setGeometry(114, 26, 164, 24);
  idLabel->setBuddy(m_memberId);
  auto* pwLabel = new QLabel(QStringLiteral("パスワード(&P)"), m_group);
  pwLabel->setGeometry(10, 60, 100, 24);
  m_password = new QLineEdit(m_group);
  m_password->setObjectName(QString::number(IDC_PASSWORD));
  m_password->setGeometry(114, 60, 164, 24);
  // NoEcho shows nothing as the password is typed, and the input method is turned off for it.
  m_password->setEchoMode(QLineEdit::NoEcho);
  m_password->setAttribute(Qt::WA_InputMethodEnabled, false);
  pwLabel->setBuddy(m_password);

  m_signUp = new QPushButton(QStringLiteral("メンバー登録(&R)"), this);
  m_signUp->setObjectName(QString::number(IDC_SIGN_UP));
  m_signUp->setGeometry(10, 120, 140, 28);
  m_about = new QPushButton(QStringLiteral("Alboraサービスとは(&A)"), this);
  m_about->setObjectName(QString::number(IDC_ABOUT_ALBORA));
  m_about->setGeometry(158, 120, 142, 28);

  m_ok = new QPushButton(QStringLiteral("アップロード(&U)"), this);
  m_ok->setObjectName(QStringLiteral("IDOK"));
  m_ok->setDefault(true);
  m_ok->setGeometry(312, 14, 98, 28);
  auto* cancel = new QPushButton(qs(LoadString(IDS_CANCEL)), this);
  cancel->setObjectName(QStringLiteral("IDCANCEL"));
  cancel->setGeometry(312, 48, 98, 28);
  auto* help = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
  help->setObjectName(QStringLiteral("IDHELP"));
  help->setGeometry(312, 82, 98, 28);

  connect(m_ok, &QPushButton::clicked, this, &CUploadDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, [this] {
    // The help id is 0x20000 plus IDD; each button's callback is optional and does nothing when
    // unset.
    if (onHelp) onHelp(0x20000u + IDD);
  });
  connect(m_signUp, &QPushButton::clicked, this, [this] {
    if (onSignUp) onSignUp();
  });
  connect(m_about, &QPushButton::clicked, this, [this] {
    if (onAboutService) onAboutService();
  });
}

CUploadDlg::~CUploadDlg() {
  // Both the edit and the stored password are wiped when the dialog goes away.
  WipeEdit(m_password);
  platform::WipeSecret(m_strPassword);
}

void CUploadDlg::setVisible(bool visible) {
  // Each time the dialog goes from hidden to shown the fields are refilled from the members, with
  // focus on the member ID.
  if (visible && !isVisible()) {
    m_memberId->setText(QString::fromStdString(m_strMemberID));
    m_password->setText(QString::fromStdString(m_strPassword));
    m_memberId->setFocus();
  }
  QDialog::setVisible(visible);
}

void CUploadDlg::accept() {
  const std::string id = m_memberId->text().toStdString();
  std::string password = m_password->text().toStdString();
  // Both fields must be non-empty; otherwise the local copy is wiped, a message is shown and the
  // dialog stays open.
  if (id.empty() || password.empty()) {
    platform::WipeSecret(password);
    m_prompter.message(IDS_FILL_BOTH_FIELDS, std::string(LoadString(IDS_FILL_BOTH_FIELDS)));
    return;
  }
  m_strMemberID = id;
  // The old password is wiped before it is replaced, and the local copy after it is stored.
  platform::WipeSecret(m_strPassword);
  m_strPassword = password;
  platform::WipeSecret(password);
  QDialog::accept();
}

bool QtUploadDialog::Run(AlbumLogin& login) {
  // The callbacks and the login are copied into a dialog run by the runner; anything but Accepted
  // returns false with the login untouched, and OK replaces the member ID and the password, wiping
  // the old password first.
  CUploadDlg dlg(m_prompter, m_parent);
  dlg.onSignUp = onSignUp;
  dlg.onAboutService = onAboutService;
  dlg.onHelp = onHelp;
  dlg.m_strMemberID = login.member_id;
  dlg.m_strPassword = login.password;
  if (m_runner.Run(dlg) != QDialog::Accepted) return false;
  login.member_id = dlg.m_strMemberID;
  platform::WipeSecret(login.password);
  login.password = dlg.m_strPassword;
  return true;
}

}  // namespace qtv
