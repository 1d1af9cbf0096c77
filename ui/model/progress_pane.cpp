// progress_pane.cpp - status-bar decisions of the progress protocol.
#include "progress_pane.h"

#include <algorithm>
#include <utility>

#include "prompter.h"

namespace ui {

ProgressPane::ProgressPane(ProgressDisplay& display, std::string file_text, std::string general_text)
    : display_(display), file_text_(std::move(file_text)), general_text_(std::move(general_text)) {}

std::string ProgressPane::text_for(std::uint32_t arg) const {
  // A non-zero flag selects the general text, with no title put in.
  if (platform::progress_text_flag(arg) != 0) return general_text_;
  // `current_title_` is the last value given to set_current_title, empty before any.
  return platform::format_message(file_text_, {current_title_});
}

void ProgressPane::progress(int code, std::uint32_t arg) {
  switch (code) {
    case platform::PROGRESS_SHOW: {
      const std::string text = text_for(arg);
      if (!bar_visible_) {
        display_.set_bar_visible(true);
        bar_visible_ = true;
        // The abort flag is cleared only when a hidden bar is being shown, not on every report.
        if (abort_flag_) *abort_flag_ = 0;
        display_.set_pane_text(text);
      }
      // `last_percent_` starts at 0, so a first report of 0 shows the bar and sets the text, but
      // never sets the bar position.
      const int percent = static_cast<int>(std::min(platform::progress_percent(arg), 100u));
      if (percent != last_percent_) {
        display_.set_pane_text(text);
        display_.set_bar_position(percent);
        last_percent_ = percent;
      }
      break;
    }
    case platform::PROGRESS_COMPLETE:
      if (bar_visible_) {
        display_.set_bar_position(100);
        display_.set_bar_visible(false);
        bar_visible_ = false;
        display_.set_pane_text(std::string());
        last_percent_ = 0;
      }
      break;
    case platform::PROGRESS_HIDE:
      display_.set_bar_visible(false);
      bar_visible_ = false;
      last_percent_ = 0;
      // The flag is set whether or not the bar was visible.
      if (abort_flag_) *abort_flag_ = 1;
      break;
    default:
      break;
  }
}

}  // namespace ui
