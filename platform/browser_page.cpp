// browser_page.cpp - the browser start of the page previews.
#include "browser_page.h"

#include "launcher.h"

namespace platform {

BrowserResult ShowPageInBrowser(Launcher& launcher, const std::string& ie_path,
                                const std::string& browser_path, const std::string& page) {
  const std::string& program = !ie_path.empty() ? ie_path : browser_path;
  if (program.empty()) return BrowserResult::no_browser;
  return launcher.start(program, {page}) != 0 ? BrowserResult::started : BrowserResult::not_started;
}

}  // namespace platform
