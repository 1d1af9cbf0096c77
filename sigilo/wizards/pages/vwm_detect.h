// vwm_detect.h - the stamp removal wizard: restores the images selected in
// the thumbnail window from their removal programs into an output folder,
// under the names kept in the programs' key records.
//
// Pages CVWMDfolder (271) and CVWMDoutfile (272). The output folder is read
// from the program's profile when the sheet is built and saved after a run;
// isDone() tells the caller that items were changed.
#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "wizard_services.h"
#include "wizard_sheet.h"

namespace sigilo {

class CThumbnailItem;
class CVWMDProfile;

class CVWMDetect : public ui::WizardSheet {
 public:
  // The caption the document passes (string IDS_REMOVAL_CAPTION).
  static constexpr const char* kCaption = "透かしスタンプを取り去ります";

  // As CVWMEmbed's: `items` in selection order, kept alive by the caller;
  // `services.profile` and `services.prompter` set.
  CVWMDetect(const WizardServices& services, std::vector<CThumbnailItem*> items,
             const QString& caption = QString::fromUtf8(kCaption), QWidget* parent = nullptr,
             int start_page = 0);
  ~CVWMDetect() override;

  const std::vector<CThumbnailItem*>& items() const { return m_items; }
  CVWMDProfile& dprofile() { return *m_dprofile; }

 private:
  std::unique_ptr<ui::FileChooser> m_ownChooser;  // when the services have none
  WizardServices m_services;
  std::vector<CThumbnailItem*> m_items;
  std::unique_ptr<CVWMDProfile> m_dprofile;
};

}  // namespace sigilo
