// navigation_guard.h - carries out what the link rule decides.
//
// The guide view asks the guard about every navigation and new-window
// request. Help links open the help layer (a topic, then the contents; the
// layer's message when no window shows), tutorial links start the
// tutorial program (message 137 when it does not start), web links go to
// the user's browser. Only a local page of the family is ever loaded.
#pragma once

#include <string_view>

#include "guide_help.h"
#include "guide_link.h"

class CCvlShellSv;

namespace platform {
class Launcher;
class Prompter;
}  // namespace platform

namespace crvguide {

class CNavigationGuard {
 public:
  CNavigationGuard(GuideFolders folders, GuideHelp& help, CCvlShellSv& shell, platform::Launcher& launcher,
                   platform::Prompter& prompter);

  // Decides about `url` (fully encoded) requested from the page at
  // `page_url` and does what the decision asks; true only when the view
  // may load the URL itself.
  bool Check(std::string_view url, std::string_view page_url, bool main_frame, bool user_initiated);

  const GuideFolders& folders() const { return folders_; }

 private:
  void ShowHelp(const GuideLink& link);
  void StartTutorial(const GuideLink& link);

  GuideFolders folders_;
  GuideHelp& help_;
  CCvlShellSv& shell_;
  platform::Launcher& launcher_;
  platform::Prompter& prompter_;
};

}  // namespace crvguide
