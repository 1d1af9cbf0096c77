// progress_pane.h - the main frame's side of the progress protocol.
//
// The frame is the ProgressSink of its program: this object receives the
// reports (1809 show or advance, 1810 done, 1812 stopped; progress_sink.h)
// and decides what the status bar shows. A ProgressDisplay, the frame's
// status bar, carries the decisions out; this object calls it only when
// something changes, so two reports with the same percent write nothing.
//
//   1809: a hidden bar is shown, the abort flag cleared and the pane set to
//         the text; a percent (at most 100) other than the last one sets the
//         pane text and the bar position. The text is the general text when
//         the low word of the argument is non-zero, else the file text with
//         the current file title in place of "%s".
//   1810: a visible bar goes to 100 and is hidden, the pane emptied, the
//         last percent 0; with the bar hidden nothing happens.
//   1812: the bar is hidden, the last percent 0, the abort flag set; the pane
//         keeps its text.
#pragma once

#include <cstdint>
#include <string>

#include "progress_sink.h"

namespace ui {

class ProgressDisplay {
 public:
  virtual ~ProgressDisplay() = default;
  virtual void set_pane_text(const std::string& text) = 0;  // repaints at once
  virtual void set_bar_position(int percent) = 0;
  virtual void set_bar_visible(bool visible) = 0;
};

class ProgressPane : public platform::ProgressSink {
 public:
  // file_text holds one "%s" for the current file title.
  ProgressPane(ProgressDisplay& display, std::string file_text, std::string general_text);

  // The abort flag shared with the codec reads' callback (may be null).
  void bind_abort_flag(int* flag) { abort_flag_ = flag; }

  void progress(int code, std::uint32_t arg) override;
  void set_current_title(const std::string& title) override { current_title_ = title; }

  bool bar_visible() const { return bar_visible_; }
  int last_percent() const { return last_percent_; }
  const std::string& current_title() const { return current_title_; }

 private:
  std::string text_for(std::uint32_t arg) const;

  ProgressDisplay& display_;
  std::string file_text_;
  std::string general_text_;
  int* abort_flag_ = nullptr;
  bool bar_visible_ = false;
  int last_percent_ = 0;
  std::string current_title_;
};

}  // namespace ui
