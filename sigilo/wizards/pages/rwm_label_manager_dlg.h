// rwm_label_manager_dlg.h - the label manager (278): every registered
// label in listing order, and deleting one.
//
//   CRWMLabelManagerDlg dlg(env);
//   dlg.exec();
//
// Without a readable identity the dialog has said so and exec gives
// Rejected without showing it.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "label_screens.h"
#include "label_wizard.h"
#include "rwm_profile.h"

class QPushButton;
class QTreeWidget;

namespace sigilo {

class CRWMLabelManagerDlg : public QDialog {
 public:
  static constexpr int IDD = 278;
  explicit CRWMLabelManagerDlg(const LabelScreenEnv& env, QWidget* parent = nullptr);

  // False when the identity cannot be read; the dialog then never shows.
  bool canOpen() const { return m_canOpen; }
  int exec() override;

  QTreeWidget* list() const { return m_list; }            // 1179
  QPushButton* deleteButton() const { return m_delete; }  // 1133
  QPushButton* closeButton() const { return m_close; }    // 1
  void OnDelete();

 private:
  void Fill();
  LabelScreenEnv m_env;
  CRWMProfile m_profile;
  QTreeWidget* m_list;
  QPushButton* m_delete;
  QPushButton* m_close;
  bool m_canOpen = false;
};

}  // namespace sigilo
