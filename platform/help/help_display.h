// help_display.h - the seam to the help windows.
//
// The real implementation is HelpViewer (ui/widgets/help_viewer.h), one Qt
// window over a compiled help file; the tests' fake is in the test support
// (recording_help_display.h).
// Each show operation answers whether a help window shows afterwards.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace platform
