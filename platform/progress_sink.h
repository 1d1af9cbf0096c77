// progress_sink.h - the seam for the progress protocol of long image work.
//
// Long operations report to the main window through one synchronous call
// with the protocol's codes and packed argument:
//   1809 show or advance: percent (0..100) in the high 16 bits of `arg`;
//        low 16 bits 0 = the text names the current file title, non-zero =
//        the general text;
//   1810 done: the bar is completed and hidden (arg 0);
//   1812 stopped: the bar is hidden (arg 0).
// The frame holds the current file title; a reader sets it before a read.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum ProgressCode : int {
  PROGRESS_SHOW = 1809,
  PROGRESS_COMPLETE = 1810,
  PROGRESS_HIDE = 1812,
};

// Packs percent and text flag the way the frame expects them.
constexpr std::uint32_t progress_arg(unsigned percent, unsigned text_flag) {
  return (static_cast<std::uint32_t>(percent & 0xFFFFu) << 16) | (text_flag & 0xFFFFu);
}
constexpr unsigned progress_percent(std::uint32_t arg) { return arg >> 16; }
constexpr unsigned progress_text_flag(std::uint32_t arg) { return arg & 0xFFFFu; }

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // One report; runs on the user-interface thread and returns when the
  // window has been updated.
  virtual void progress(int code, std::uint32_t arg) = 0;
  // The file name (with extension) of the file about to be read.
  virtual void set_current_title(const std::string& title) = 0;

  void show(unsigned percent, unsigned text_flag = 0) {
    progress(PROGRESS_SHOW, progress_arg(percent, text_flag));
  }
  void complete() { progress(PROGRESS_COMPLETE, 0); }
  void hide() { progress(PROGRESS_HIDE, 0); }
};

}  // namespace platform
