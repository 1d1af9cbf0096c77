// recording_guide_help.h - the guide window's help seam's fake: records
// every call as "topic FILE TOPIC", "contents FILE" or "missing FILE"
// (fields separated by tabs) and answers `shows`.
#pragma once

#include <string>
#include <vector>

#include "guide_help.h"

namespace crvguide {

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
