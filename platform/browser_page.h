// browser_page.h - showing a page in the user's web browser.
//
// The page goes to the browser program (GetNetscapePath) as its one
// argument, started through the Launcher. Both programs that preview pages
// use this.
#pragma once

#include <string>

namespace platform {

class Launcher;

enum class BrowserResult { started, not_started, no_browser };

// Starts `browser_path` with the page as its argument; with no browser,
// no_browser (the caller shows its "no browser" text).
BrowserResult ShowPageInBrowser(Launcher& launcher, const std::string& browser_path, const std::string& page);

}  // namespace platform
