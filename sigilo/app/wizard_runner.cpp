#include "wizard_runner.h"

#include "sigilo_strings.h"
#include "vwm_detect.h"
#include "vwm_embed.h"

namespace sigilo {

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

WizardOutcome OutcomeOf(WizardSheet& sheet) {
  const int result = sheet.exec();
  return WizardOutcome{result == WizardSheet::Finish, sheet.isDone()};
}

}  // namespace

bool SheetWizardRunner::CanRun(WizardKind kind) const {
  return kind == WizardKind::stamp || kind == WizardKind::stamp_removal;
}

WizardOutcome SheetWizardRunner::Run(const WizardRequest& request) {
  WizardServices services = services_;
  if (thumbnail_size_) services.thumbnail_size = thumbnail_size_();
  const QString caption = qs(LoadString(request.caption_id));
  switch (request.kind) {
    case WizardKind::stamp: {
      CVWMEmbed sheet(services, request.mode, request.items, caption, parent_);
      return OutcomeOf(sheet);
    }
    case WizardKind::stamp_removal: {
      CVWMDetect sheet(services, request.items, caption, parent_);
      return OutcomeOf(sheet);
    }
    default:
      return {};
  }
}

}  // namespace sigilo
