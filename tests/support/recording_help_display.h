// recording_help_display.h - the help windows' seam's fake: records "context
// FILE ID", "topic FILE TOPIC", "contents FILE", "popup TEXT X Y" and
// "close" (fields separated by tabs) and answers from `answers` in order,
// then `shows`. No window opens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "help_display.h"

namespace platform {

class RecordingHelpDisplay : public HelpDisplay {
 public:
  std::vector<std::string> calls;
  std::vector<bool> answers;
  bool shows = true;

  bool ShowContext(const std::string& file, uint32_t id) override {
    calls.push_back("context\t" + file + "\t" + std::to_string(id));
    return answer();
  }
  bool ShowTopic(const std::string& file, const std::string& topic) override {
    calls.push_back("topic\t" + file + "\t" + topic);
    return answer();
  }
  bool ShowContents(const std::string& file) override {
    calls.push_back("contents\t" + file);
    return answer();
  }
  bool ShowTextPopup(const std::string& text, int x, int y) override {
    calls.push_back("popup\t" + text + "\t" + std::to_string(x) + "\t" + std::to_string(y));
    return answer();
  }
  void CloseAll() override { calls.push_back("close"); }

 private:
  bool answer() {
    if (answers.empty()) return shows;
    bool a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
};

}  // namespace platform
