// vwm_color_size.h - the colour page (118) and the size and density page
// (119) of the visible-stamp wizard. Both count, on arrival, how many of
// the selected images the stamp fits, say so, preselect from the counts
// and store their radio groups into the profile on Next and Back.
#pragma once

#include "wizard_sheet.h"

class QButtonGroup;
class QLabel;

namespace sigilo {

class StampPageHost;

class CVWMcolor : public ui::WizardPage {
 public:
  static constexpr int IDD = 118;
  explicit CVWMcolor(StampPageHost& host, QWidget* parent = nullptr);

  bool onSetActive() override;
  int onWizardNext() override;
  int onWizardBack() override;

  QButtonGroup* colorGroup() const { return m_color; }        // 330
  QButtonGroup* negativeGroup() const { return m_negative; }  // 323
  QLabel* notice() const { return m_notice; }                 // 332

 private:
  void Store();
  StampPageHost& m_host;
  QButtonGroup* m_color;
  QButtonGroup* m_negative;
  QLabel* m_notice;
};

class CVWMsize : public ui::WizardPage {
 public:
  static constexpr int IDD = 119;
  explicit CVWMsize(StampPageHost& host, QWidget* parent = nullptr);

  bool onSetActive() override;
  int onWizardNext() override;
  int onWizardBack() override;

  QButtonGroup* sizeGroup() const { return m_size; }        // 337
  QButtonGroup* densityGroup() const { return m_density; }  // 340
  QLabel* notice() const { return m_notice; }               // 1129

 private:
  void Store();
  StampPageHost& m_host;
  QButtonGroup* m_size;
  QButtonGroup* m_density;
  QLabel* m_notice;
};

}  // namespace sigilo
