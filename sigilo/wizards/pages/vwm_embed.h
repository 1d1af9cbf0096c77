// vwm_embed.h - the visible-stamp wizard: stamps the images selected in the
// thumbnail window into an output folder, each with its removal program.
//
// Mode 0 (illustration): CVWMmono, CVWMcolor, CVWMsize, CVWMpos,
// CVWMfolder, CVWMoutfile. Mode 1 (text): CVWMtext in CVWMmono's place.
// Mode 2 (easy stamp, settings from a template): CVWMseltemp, CVWMfolder,
// CVWMoutfile. The settings are read from the program's profile when the
// sheet is built and saved after a run; isDone() tells the caller that
// items were changed (repointed, retitled, marked), so the thumbnails are
// to be refreshed when exec gave Finish.
#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "stamp_page_host.h"
#include "wizard_services.h"
#include "wizard_sheet.h"

namespace sigilo {

class CThumbnailItem;
class CVWMDProfile;
class CVWMProfile;

class CVWMEmbed : public ui::WizardSheet, public StampPageHost {
 public:
  enum Mode : int { kIllustration = 0, kText = 1, kEasy = 2 };
  // The caption the document passes (string IDS_STAMP_CAPTION).
  static constexpr const char* kCaption = "透かしスタンプを押します";

  // `items`: the selected items, in selection order; the caller keeps them
  // alive for the sheet's life. `services.profile` and `services.prompter`
  // must be set; a null progress sink shows nothing and a null chooser
  // cancels every folder request.
  CVWMEmbed(const WizardServices& services, int mode, std::vector<CThumbnailItem*> items,
            const QString& caption = QString::fromUtf8(kCaption), QWidget* parent = nullptr,
            int start_page = 0);
  ~CVWMEmbed() override;

  int mode() const { return m_mode; }
  const std::vector<CThumbnailItem*>& items() const { return m_items; }
  CVWMDProfile& dprofile() { return *m_dprofile; }
  const WizardServices& services() const { return m_services; }

  // StampPageHost.
  CVWMProfile& vwmProfile() override { return *m_profile; }
  platform::Profile& userProfile() override { return *m_services.profile; }
  std::vector<StampTarget> stampTargets() const override;
  QSize thumbnailSize() const override { return m_services.thumbnail_size; }
  const ui::SysColors& sysColors() const override { return m_services.colors; }
  platform::Prompter& prompter() override { return *m_services.prompter; }
  platform::ProgressSink& progressSink() override { return *m_services.progress; }
  ui::FileChooser& fileChooser() override { return *m_services.chooser; }
  void showHelp(unsigned context) override;

 private:
  struct Silent;
  std::unique_ptr<Silent> m_silent;
  std::unique_ptr<ui::FileChooser> m_ownChooser;  // when the services have none
  WizardServices m_services;
  int m_mode;
  std::vector<CThumbnailItem*> m_items;
  std::unique_ptr<CVWMProfile> m_profile;
  std::unique_ptr<CVWMDProfile> m_dprofile;
};

}  // namespace sigilo
