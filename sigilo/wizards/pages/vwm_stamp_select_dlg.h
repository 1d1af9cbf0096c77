// vwm_stamp_select_dlg.h - the stamp picture chooser (dialog 273).
//
// Shows the one-bit BMP pictures of a folder as thumbnails; OK (or a double
// click) keeps the selected picture's path. The folder comes from "VWM
// BMPdir" ("Options"), else <family>/qlodata/VWM/記号, and goes back there
// when the dialog closes. Filling the list reports to the main frame's
// progress: 1809 with 1 before the first file, 1809 with (percent << 16) + 1
// after each (percent = 100 x files before this one / count), 1810 at the
// end.
#pragma once

#include <QString>

#include <string>

#include "resizable_dlg.h"

namespace ui {
class CThumbListBox;
}  // namespace ui
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace sigilo {

class StampPageHost;

class CVWMStampSelectDlg : public ui::CResizableDlgBase {
 public:
  static constexpr int IDD = 273;

  explicit CVWMStampSelectDlg(StampPageHost& host, QWidget* parent = nullptr);
  ~CVWMStampSelectDlg() override;

  // The chosen picture after OK.
  const std::string& GetStampPath() const { return m_path; }
  const std::string& GetFolder() const { return m_folder; }

  // Refills the list from the current folder.
  void FillStampList();

  ui::CThumbListBox* list() const { return m_list; }
  QPushButton* okButton() const { return m_ok; }
  QPushButton* browseButton() const { return m_browse; }
  QPushButton* helpButton() const { return m_help; }
  QLineEdit* folderEdit() const { return m_edit; }

  void setVisible(bool visible) override;
  void done(int result) override;

 private:
  void OnInitDialog();
  void OnSelChange();
  void OnOK();
  void OnBrowse();

  StampPageHost& m_host;
  ui::CThumbListBox* m_list;
  QGroupBox* m_group;
  QLineEdit* m_edit;
  QPushButton* m_browse;
  QPushButton* m_ok;
  QPushButton* m_cancel;
  QPushButton* m_help;
  std::string m_folder;
  std::string m_path;
  bool m_initialised = false;
};

}  // namespace sigilo
