// guide_help.h - the seam to the help layer the three programs share.
//
// The guide window opens help files through it: a topic, then the
// contents. The shared layer supplies the real windows; the tests use
// RecordingGuideHelp.
#pragma once

#include <string>
#include <vector>

namespace crvguide {

class GuideHelp {
 public:
  virtual ~GuideHelp() = default;
  // Each returns true when a help window shows the file.
  virtual bool ShowTopic(const std::string& file, const std::string& topic) = 0;
  virtual bool ShowContents(const std::string& file) = 0;
  // The layer's message for a help file that cannot be shown.
  virtual void ShowMissingHelp(const std::string& file) = 0;
};

// Test fake: records every call as "topic FILE TOPIC", "contents FILE" or
// "missing FILE" (fields separated by tabs) and answers `shows`.
class RecordingGuideHelp : public GuideHelp {
 public:
  std::vector<std::string> calls;
  bool shows = true;

  bool ShowTopic(const std::string& file, const std::string& topic) override {
    calls.push_back("topic\t" + file + "\t" + topic);
    return shows;
  }
  bool ShowContents(const std::string& file) override {
    calls.push_back("contents\t" + file);
    return shows;
  }
  void ShowMissingHelp(const std::string& file) override { calls.push_back("missing\t" + file); }
};

}  // namespace crvguide
