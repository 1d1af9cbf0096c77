// guide_help.h - the seam to the help layer the three programs share.
//
// The guide window opens help files through it: a topic, then the
// contents. The shared layer supplies the real windows; the tests' fake is
// in the test support (recording_guide_help.h).
#pragma once

#include <string>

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

}  // namespace crvguide
