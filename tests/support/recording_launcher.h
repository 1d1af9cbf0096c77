// recording_launcher.h - the launcher seam's fake: records every start and
// open and answers with `result`; nothing is started.
#pragma once

#include <string>
#include <vector>

#include "launcher.h"

namespace platform {

class RecordingLauncher : public Launcher {
 public:
  struct Call {
    bool is_open;  // open() rather than start()
    std::string target;
    std::vector<std::string> args;
  };
  std::vector<Call> calls;
  int result = 1;

  int start(const std::string& program, const std::vector<std::string>& args) override {
    calls.push_back({false, program, args});
    return result;
  }
  int open(const std::string& document_or_url) override {
    calls.push_back({true, document_or_url, {}});
    return result;
  }
};

}  // namespace platform
