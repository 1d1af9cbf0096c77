// help_display.h - the seam to the help windows.
//
// The real implementation is HelpViewer (ui/widgets/help_viewer.h), one Qt
// window over a compiled help file; RecordingHelpDisplay is the test fake.
// Each show operation answers whether a help window shows afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class HelpDisplay {
 public:
  virtual ~HelpDisplay() = default;
  // The page a context id of the file names.
  virtual bool ShowContext(const std::string& file, uint32_t id) = 0;
  // A topic ("page.htm" or "/page.htm"); an empty topic is the file's
  // default topic.
  virtual bool ShowTopic(const std::string& file, const std::string& topic) = 0;
  // The contents tree with the default topic.
  virtual bool ShowContents(const std::string& file) = 0;
  // A small text window at a screen point.
  virtual bool ShowTextPopup(const std::string& text, int x, int y) = 0;
  // Closes every help window and pop-up.
  virtual void CloseAll() = 0;
};

// Test fake: records "context FILE ID", "topic FILE TOPIC", "contents FILE",
// "popup TEXT X Y", "close" (fields separated by tabs) and answers from
// `answers` in order, then `shows`.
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
