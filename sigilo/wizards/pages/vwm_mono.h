// vwm_mono.h - the illustration page of the visible-stamp wizard (117).
//
// Shows the stamp picture (a one-bit BMP) kept in the profile, lets the user
// choose another with the chooser (CVWMStampSelectDlg), and stores the
// choice. A picture of the template folder qlodata/VWM/WMProfile (left
// there by the easy stamp) gives way to the default picture on arrival.
#pragma once

#include <string>

#include "wizard_sheet.h"

namespace ui {
class CImageStatic;
}  // namespace ui
class QLabel;
class QLineEdit;
class QPushButton;

namespace sigilo {

class StampPageHost;

class CVWMmono : public ui::WizardPage {
 public:
  static constexpr int IDD = 117;

  explicit CVWMmono(StampPageHost& host, QWidget* parent = nullptr);
  ~CVWMmono() override;

  bool onSetActive() override;
  int onWizardNext() override;
  int onWizardBack() override;

  // Button 1134: runs the chooser; a chosen picture replaces the path, the
  // preview and the size text.
  void OnSelectStamp();
  // Takes a picture path as the chooser would hand it over.
  void SetStampPath(const std::string& path);

  const std::string& stampPath() const { return m_path; }
  QLabel* sizeText() const { return m_size; }
  ui::CImageStatic* preview() const { return m_preview; }
  QPushButton* selectButton() const { return m_select; }

 private:
  void ShowStampPreview();

  StampPageHost& m_host;
  QLineEdit* m_edit;            // 325
  QPushButton* m_select;        // 1134
  QLabel* m_size;               // 1129
  ui::CImageStatic* m_preview;  // 1146
  std::string m_path;
};

}  // namespace sigilo
