// upload_dlg.h - the album upload dialog (107 "画像の転送"): the member ID
// and the password (a field that echoes nothing), the sign-up and service
// pages, OK "アップロード(&U)". OK with an empty field shows 134 and the
// dialog stays. The caller fills m_strMemberID and m_strPassword (the
// stored login), runs the dialog and reads them after OK; keeping them is
// the caller's (the password protected). The password is wiped from the
// dialog when it goes.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

#include "publish_commands.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace platform {
class Prompter;
}
namespace ui {
class ModalRunner;
}

namespace qtv {

class CUploadDlg : public QDialog {
 public:
  static constexpr int IDD = 107;

  explicit CUploadDlg(platform::Prompter& prompter, QWidget* parent = nullptr);
  ~CUploadDlg() override;

  std::string m_strMemberID;
  std::string m_strPassword;
  // The album's sign-up and guide pages (the application's handlers).
  std::function<void()> onSignUp;
  std::function<void()> onAboutService;
  std::function<void(uint32_t)> onHelp;

  QLineEdit* MemberIdEdit() const { return m_memberId; }  // 1032
  QLineEdit* PasswordEdit() const { return m_password; }  // 1029
  QPushButton* SignUpButton() const { return m_signUp; }  // 1019
  QPushButton* AboutButton() const { return m_about; }    // 1016
  QPushButton* OkButton() const { return m_ok; }          // IDOK
  QGroupBox* Group() const { return m_group; }

  void setVisible(bool visible) override;
  // OnOK: both fields filled closes with OK, else 134 and the dialog stays.
  void accept() override;

 private:
  platform::Prompter& m_prompter;
  QLineEdit* m_memberId;
  QLineEdit* m_password;
  QPushButton* m_signUp;
  QPushButton* m_about;
  QPushButton* m_ok;
  QGroupBox* m_group;
};

// The upload command's dialog seam over CUploadDlg.
class QtUploadDialog : public UploadDialog {
 public:
  QtUploadDialog(platform::Prompter& prompter, ui::ModalRunner& runner, QWidget* parent = nullptr)
      : m_prompter(prompter), m_runner(runner), m_parent(parent) {}
  bool Run(AlbumLogin& login) override;

  std::function<void()> onSignUp;
  std::function<void()> onAboutService;
  std::function<void(uint32_t)> onHelp;

 private:
  platform::Prompter& m_prompter;
  ui::ModalRunner& m_runner;
  QWidget* m_parent;
};

}  // namespace qtv
