// navigation_guard.cpp - help, tutorial and browser for the guide view.
#include "navigation_guard.h"

#include "crvguide_strings.h"
#include "family.h"
#include "launcher.h"
#include "prompter.h"

namespace crvguide {

// Folders are moved in and kept, but the help layer, shell, launcher and prompter are held by
// reference, so each must outlive the guard.
CNavigationGuard::CNavigationGuard(GuideFolders folders, GuideHelp& help, CCvlShellSv& shell,
                                   platform::Launcher& launcher, platform::Prompter& prompter)
    : folders_(std::move(folders)), help_(help), shell_(shell), launcher_(launcher), prompter_(prompter) {}

bool CNavigationGuard::Check(std::string_view url, std::string_view page_url, bool main_frame,
                             bool user_initiated) {
  // Only the link rule decides. The switch just carries out its answer, so what the view may load
  // is set by ClassifyGuideLink alone.
  const GuideLink link = ClassifyGuideLink(url, page_url, folders_, main_frame, user_initiated);
  switch (link.action) {
    case GuideLinkAction::Load:
      return true;
    case GuideLinkAction::Help:
      ShowHelp(link);
      break;
    case GuideLinkAction::Tutorial:
      StartTutorial(link);
      break;
    case GuideLinkAction::External:
      launcher_.open(std::string(url));
      break;
    case GuideLinkAction::Nothing:
    case GuideLinkAction::Refuse:
      break;
  }
  // Every action but Load ends with false, so the view cancels the request even after help, a
  // tutorial or the browser was started.
  return false;
}

void CNavigationGuard::ShowHelp(const GuideLink& link) {
  bool shown = help_.ShowTopic(link.help_file, link.topic);
  // ShowContents sits left of || so it runs even when the topic already showed. The layer's
  // message comes only when neither call showed a window.
  shown = help_.ShowContents(link.help_file) || shown;
  if (!shown) help_.ShowMissingHelp(link.help_file);
}

void CNavigationGuard::StartTutorial(const GuideLink& link) {
  // A refused name is told as a tutorial that is not installed.
  if (!link.tutorial.empty() && shell_.exec(link.tutorial, nullptr) != 0) return;
  prompter_.message(IDS_TUTORIAL_NOT_INSTALLED, std::string(LoadString(IDS_TUTORIAL_NOT_INSTALLED)),
                    platform::PromptIcon::exclamation);
}

}  // namespace crvguide
