// instance_probe.cpp - a program start with the single-instance rule, for
// the two-process tests.
//
//   instance_probe <folder> <name> run [list-path]
//     (<folder> "-": the folders a program takes from its environment,
//     UserFolders::instance_folder_paths)
//     the start-up's claim: prints "waiting" when it finds the lock held
//     without a listener and begins to wait; then
//     first instance: prints "first", listens, prints "got <hex path>" for
//     each hand-over, ends when its standard input closes;
//     second instance: prints "handed-over" once the running instance took
//     the list path, exits 0;
//     nobody answered in time: prints "silent" and exits 0;
//     no folder could be made private: prints "alone" and exits 0.
//   instance_probe <folder> <name> hold
//     takes the lock without listening, prints "first" or "busy"; the line
//     "listen" on its standard input opens the socket (it prints
//     "listening"); ends when its standard input closes.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "single_instance.h"
#include "test_support.h"
#include "user_folders.h"

using testing_support::hex;

namespace {

void say(const std::string& s) {
  std::string line = s + "\n";
  (void)!write(1, line.data(), line.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  std::string mode = argv[3];
  const std::string folder = argv[1];
  platform::SingleInstance instance(folder == "-"
                                        ? platform::UserFolders::from_environment().instance_folder_paths()
                                        : std::vector<std::string>{folder},
                                    argv[2]);
  auto print_message = [](const platform::HandOver& h) {
    say("got " + std::string(h.has_list ? "L" : "-") + hex(h.list_path));
  };
  if (mode == "hold") {
    say(instance.FindPreviousInstance() == platform::SingleInstance::Found::first ? "first" : "busy");
  } else {
    platform::HandOver h;
    h.has_list = argc > 4;
    if (h.has_list) h.list_path = argv[4];
    switch (platform::ClaimInstance(instance, h, platform::kHandOverWait, [] { say("waiting"); })) {
      case platform::Claim::handed_over:
        say("handed-over");
        return 0;
      case platform::Claim::unanswered:
        say("silent");
        return 0;
      case platform::Claim::first:
        break;
    }
    if (!instance.AloneReason().empty()) {
      say("alone");  // no lock, so nothing to listen on
      return 0;
    }
    if (!instance.Listen(print_message)) {
      say("no-listen");
      return 1;
    }
    say("first");
  }
  std::string input;
  for (;;) {
    struct pollfd p[2] = {{0, POLLIN, 0}, {instance.ListenFd(), POLLIN, 0}};
    int n = poll(p, instance.ListenFd() >= 0 ? 2 : 1, -1);
    if (n < 0) continue;
    if (p[0].revents) {
      char c;
      if (read(0, &c, 1) <= 0) break;
      if (c != '\n') {
        input += c;
      } else {
        if (input == "listen") say(instance.Listen(print_message) ? "listening" : "no-listen");
        input.clear();
      }
    }
    if (instance.ListenFd() >= 0 && p[1].revents) instance.ProcessPending();
  }
  return 0;
}
