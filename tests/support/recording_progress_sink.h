// recording_progress_sink.h - the progress seam's fake: records every
// report in order, with the file title current when it came.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "progress_sink.h"

namespace platform {

class RecordingProgressSink : public ProgressSink {
 public:
  struct Report {
    int code;
    std::uint32_t arg;
    std::string title;  // the current title when the report came
  };
  std::vector<Report> reports;
  std::string current_title;
  std::vector<std::string> titles_set;

  void progress(int code, std::uint32_t arg) override { reports.push_back({code, arg, current_title}); }
  void set_current_title(const std::string& title) override {
    current_title = title;
    titles_set.push_back(title);
  }
};

}  // namespace platform
