// vwm_embed.cpp - the visible-stamp sheet: its pages by mode, the stamp
// targets of the selected items, and its help.
#include "vwm_embed.h"

#include "file_chooser.h"
#include "progress_sink.h"
#include "thumbnail_item.h"
#include "vwm_color_size.h"
#include "vwm_embed_pages.h"
#include "vwm_mono.h"
#include "vwm_profile.h"
#include "vwm_text.h"

namespace sigilo {

// The progress of a sheet whose caller shows none.
struct CVWMEmbed::Silent : platform::ProgressSink {
  void progress(int, std::uint32_t) override {}
  void set_current_title(const std::string&) override {}
};

CVWMEmbed::CVWMEmbed(const WizardServices& services, int mode, std::vector<CThumbnailItem*> items,
                     const QString& caption, QWidget* parent, int start_page)
    : ui::WizardSheet(caption, parent),
      m_silent(std::make_unique<Silent>()),
      m_services(services),
      m_mode(mode),
      m_items(std::move(items)) {
  if (!m_services.progress) m_services.progress = m_silent.get();
  if (!m_services.chooser) {
    // The desktop's folder dialog when the caller gives no chooser.
    m_ownChooser = std::make_unique<ui::QtFileChooser>();
    m_services.chooser = m_ownChooser.get();
  }
  m_profile = std::make_unique<CVWMProfile>(*m_services.profile, m_services.places);
  m_dprofile = std::make_unique<CVWMDProfile>(*m_services.profile, m_services.places);
  constexpr unsigned kBackNext = PSWIZB_BACK | PSWIZB_NEXT;
  if (m_mode == kEasy) {
    addPage(new CVWMseltemp(*this));
    addPage(new CVWMfolder(*this, kBackNext));
  } else {
    if (m_mode == kText)
      addPage(new CVWMtext(*this));
    else
      addPage(new CVWMmono(*this));
    addPage(new CVWMcolor(*this));
    addPage(new CVWMsize(*this));
    addPage(new CVWMpos(*this));
    addPage(new CVWMfolder(*this, kBackNext));
  }
  addPage(new CVWMoutfile(*this, *m_dprofile, m_items));
  setStartPage(start_page);
}

CVWMEmbed::~CVWMEmbed() {
  // The pages refer to the profiles: they go first.
  for (int i = pageCount() - 1; i >= 0; --i) delete page(i);
}

std::vector<StampTarget> CVWMEmbed::stampTargets() const {
  std::vector<StampTarget> targets;
  for (const CThumbnailItem* item : m_items) {
    const bool turned = item->rotation == 1 || item->rotation == 3;
    targets.push_back(
        {turned ? item->height : item->width, turned ? item->width : item->height, item->date_text});
  }
  return targets;
}

void CVWMEmbed::showHelp(unsigned context) {
  if (m_services.help) m_services.help(context);
}

}  // namespace sigilo
