// recording_wizard_runner.h - the watermark wizards' seam's fake: records
// every request and answers from its queue in order (an empty queue answers
// Cancel). `on_run` runs before the answer, as the wizard's batch would
// (changing items, writing label files); `missing` names wizards it does
// not have.
#pragma once

#include <deque>
#include <functional>
#include <set>
#include <vector>

#include "wizard_doors.h"

namespace sigilo {

class RecordingWizardRunner : public WizardRunner {
 public:
  std::vector<WizardRequest> requests;
  std::deque<WizardOutcome> answers;
  std::function<void(const WizardRequest&)> on_run;
  std::set<WizardKind> missing;  // wizards this runner does not have

  bool CanRun(WizardKind kind) const override { return missing.count(kind) == 0; }

  WizardOutcome Run(const WizardRequest& request) override {
    requests.push_back(request);
    if (on_run) on_run(request);
    if (answers.empty()) return {};
    const WizardOutcome o = answers.front();
    answers.pop_front();
    return o;
  }
};

}  // namespace sigilo
