// recording_prompter.h - the message seam's fake: records every prompt and
// answers from `answers` in order; when the queue is empty it answers with
// the box's default button (the first, OK or Yes, unless the prompt names
// another), as pressing Enter would. It never blocks.
#pragma once

#include <deque>
#include <vector>

#include "prompter.h"

namespace platform {

class RecordingPrompter : public Prompter {
 public:
  std::vector<Prompt> prompts;
  std::deque<PromptAnswer> answers;

  PromptAnswer ask(const Prompt& prompt) override {
    prompts.push_back(prompt);
    if (!answers.empty()) {
      PromptAnswer a = answers.front();
      answers.pop_front();
      return a;
    }
    if (prompt.default_answer) return *prompt.default_answer;
    switch (prompt.buttons) {
      case PromptButtons::yes_no:
      case PromptButtons::yes_no_cancel:
        return PromptAnswer::yes;
      default:
        return PromptAnswer::ok;
    }
  }
};

}  // namespace platform
