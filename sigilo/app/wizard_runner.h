// wizard_runner.h - the program's WizardRunner: builds the real sheet of
// each request and runs it modally.
//
// The stamp and removal sheets (CVWMEmbed, CVWMDetect) get the program's
// WizardServices; the label screens (CRWMEmbed, CRWMDetect, the label
// manager and the extraction-program command) get the same profile,
// places, prompter and chooser with the identity store. The caption is the
// request's string. The thumbnail size
// is read when a sheet is built, since the frame size may have changed.
#pragma once

#include <QSize>

#include <functional>

#include "wizard_doors.h"
#include "wizard_services.h"

class QWidget;
namespace platform {
class IdentityStore;
}

namespace sigilo {

class SheetWizardRunner : public WizardRunner {
 public:
  SheetWizardRunner(WizardServices services, platform::IdentityStore& identity,
                    std::function<QSize()> thumbnail_size, QWidget* parent)
      : services_(std::move(services)),
        identity_(identity),
        thumbnail_size_(std::move(thumbnail_size)),
        parent_(parent) {}

  WizardOutcome Run(const WizardRequest& request) override;

 private:
  WizardServices services_;
  platform::IdentityStore& identity_;
  std::function<QSize()> thumbnail_size_;
  QWidget* parent_;
};

}  // namespace sigilo
