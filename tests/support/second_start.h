// second_start.h - a built program started as a second process beside the
// test, while the test holds the program's first instance in its own process.
//
// The started program sees the test's environment with the user's folders
// replaced (an empty runtime folder is left out, as on a desktop without
// one) and QT_QPA_PLATFORM=offscreen. The test's own event loop must keep
// running while the second start hands over, so the wait turns it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace suite_test {

// The user's folders a started program sees.
struct UserEnvironment {
  std::string home;
  std::string config_home;
  std::string cache_home;
  std::string data_home;
  std::string runtime_dir;  // empty: XDG_RUNTIME_DIR is not set
};

class SecondStart {
 public:
  // Starts `program` (a path) with `args`; no shell is involved.
  SecondStart(const std::string& program, const std::vector<std::string>& args, const UserEnvironment& user);
  // A program still running is killed.
  ~SecondStart();
  SecondStart(const SecondStart&) = delete;
  SecondStart& operator=(const SecondStart&) = delete;

  bool started() const { return pid_ > 0 || ended_; }
  // Calls `turn` (one short turn of the test's event loop) until the
  // program has ended or `limit` has passed; true when it ended.
  bool wait(const std::function<void()>& turn, std::chrono::milliseconds limit = std::chrono::seconds(30));
  // After wait: the exit status, or -1 when it did not exit normally.
  int exit_code() const { return exit_code_; }

 private:
  bool reap();
  pid_t pid_ = -1;
  bool ended_ = false;
  int exit_code_ = -1;
};

// Writes the image list a start hands over ("-ini"): one entry per file,
// in order.
void write_image_list(const std::string& path, const std::vector<std::string>& files);

}  // namespace suite_test
