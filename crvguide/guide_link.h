// guide_link.h - what the guide window does with a link of its page.
//
// Every navigation and new-window request of the guide view is classified
// here before the engine may act on it. The rule is window-free: it reads
// the URL as the engine gives it (fully percent-encoded), the page that
// shows, the family's folders and two facts of the request, and looks at
// the file system only to find help files and tutorial programs.
//
// Order of the rule (help and tutorial links act only on a main-frame
// link the user clicked or a new window the user asked for; otherwise they
// are refused):
//   1. Help: the text before the first "::" (without one: the URL less its
//      query and fragment) ends in ".chm" in any case. The file is the path
//      of a file: URL, or a bare name (a link "crvpage.chm::/x" reaches us
//      with "crvpage.chm" as its scheme) looked up without regard to case
//      in the page's folder, then in the program folder. Any other form,
//      remote ones included, is refused: help files are local. The topic
//      is the text after "::", one leading "/" skipped, percent-decoded.
//   2. Tutorial: the upper-cased URL holds "TUTORIAL::". The name after the
//      first "::" (percent-decoded) must be a plain file name of an
//      executable regular file that lies in the tutorial folder; an empty
//      name does nothing.
//   3. Load: a file: URL whose path (dot segments resolved, links followed)
//      lies in the family folder, or about:blank.
//   4. External: http, https or mailto, only for a main-frame link the user
//      clicked or a new window the user asked for; it goes to the user's
//      browser, never into the view.
//   5. Everything else is refused.
#pragma once

#include <string>
#include <string_view>

class CCvlCommon;

namespace crvguide {

// The folders the rule needs; an empty one matches nothing.
struct GuideFolders {
  std::string family;     // the family folder
  std::string programs;   // product folder 13: programs and help files
  std::string tutorials;  // product folder 26: tutorial programs

  // The folders of a family layer made over `family_folder`.
  static GuideFolders Of(const std::string& family_folder, const CCvlCommon& common);
};

enum class GuideLinkAction {
  Help,      // show `help_file` at `topic` in the help layer
  Tutorial,  // start `tutorial`; empty when the name was refused
  Nothing,   // cancel and do nothing
  Load,      // the view may load it
  External,  // the user's browser opens it
  Refuse,    // cancel
};

struct GuideLink {
  GuideLinkAction action = GuideLinkAction::Refuse;
  std::string help_file;  // Help: absolute path
  std::string topic;      // Help: "" for the file's default page
  std::string tutorial;   // Tutorial: absolute path, "" when refused
};

// The request facts: `main_frame` is false for a frame inside the page;
// `user_initiated` is true for a click (or a new window) the user made.
GuideLink ClassifyGuideLink(std::string_view url, std::string_view page_url, const GuideFolders& folders,
                            bool main_frame, bool user_initiated);

// True for a file: URL whose path (dot segments resolved, links followed)
// lies in the family folder: what the view may load or read.
bool IsFamilyFileUrl(std::string_view url, const GuideFolders& folders);

// Percent-decodes `s` byte by byte; a "%" not followed by two hex digits
// stays as it is.
std::string PercentDecode(std::string_view s);

// The action's name as the tool prints it ("help", "tutorial", ...).
const char* GuideLinkActionName(GuideLinkAction action);

}  // namespace crvguide
