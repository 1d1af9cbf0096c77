// wizard_runner.h - the program's WizardRunner: builds the real sheet of
// each request and runs it modally.
//
// The stamp and removal sheets (CVWMEmbed, CVWMDetect) get the program's
// WizardServices; the caption is the request's string. The label screens
// are not here yet: their commands stay disabled (CanRun). The thumbnail size
// is read when a sheet is built, since the frame size may have changed.
#pragma once

#include <QSize>

#include <functional>

#include "wizard_doors.h"
#include "wizard_services.h"

class QWidget;

namespace sigilo {

class SheetWizardRunner : public WizardRunner {
 public:
  SheetWizardRunner(WizardServices services, std::function<QSize()> thumbnail_size, QWidget* parent)
      : services_(std::move(services)), thumbnail_size_(std::move(thumbnail_size)), parent_(parent) {}

  WizardOutcome Run(const WizardRequest& request) override;
  bool CanRun(WizardKind kind) const override;

 private:
  WizardServices services_;
  std::function<QSize()> thumbnail_size_;
  QWidget* parent_;
};

}  // namespace sigilo
