// browser_page.cpp - the browser start of the page previews.
#include "browser_page.h"

#include "launcher.h"

namespace platform {

BrowserResult ShowPageInBrowser(Launcher& launcher, const std::string& browser_path,
                                const std::string& page) {
  if (browser_path.empty()) return BrowserResult::no_browser;
  return launcher.start(browser_path, {page}) != 0 ? BrowserResult::started : BrowserResult::not_started;
}

}  // namespace platform
