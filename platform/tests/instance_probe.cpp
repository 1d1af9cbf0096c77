// instance_probe.cpp - a program start with the single-instance rule, for
// the two-process tests.
//
//   instance_probe <folder> <name> run [list-path]
//     first instance: prints "first", listens, prints "got <hex path>" for
//     each hand-over, ends when its standard input closes;
//     second instance: hands the list path over, prints "handed-over" or
//     "refused", exits 0;
//     lock held without listener: prints "silent" and exits 0.
//   instance_probe <folder> <name> hold
//     takes the lock without listening, prints "first" or "busy", ends when
//     its standard input closes.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "single_instance.h"
#include "test_support.h"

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
  platform::SingleInstance instance(argv[1], argv[2]);
  platform::SingleInstance::Found found = instance.FindPreviousInstance();
  if (mode == "hold") {
    say(found == platform::SingleInstance::Found::first ? "first" : "busy");
  } else {
    if (found == platform::SingleInstance::Found::not_listening) {
      say("silent");
      return 0;
    }
    if (found == platform::SingleInstance::Found::running) {
      platform::HandOver h;
      h.has_list = argc > 4;
      if (h.has_list) h.list_path = argv[4];
      say(instance.hand_over(h) ? "handed-over" : "refused");
      return 0;
    }
    if (!instance.listen([](const platform::HandOver& h) { say("got " + std::string(h.has_list ? "L" : "-") + hex(h.list_path)); })) {
      say("no-listen");
      return 1;
    }
    say("first");
  }
  for (;;) {
    struct pollfd p[2] = {{0, POLLIN, 0}, {instance.listen_fd(), POLLIN, 0}};
    int n = poll(p, instance.listen_fd() >= 0 ? 2 : 1, -1);
    if (n < 0) continue;
    if (p[0].revents) {
      char c;
      if (read(0, &c, 1) <= 0) break;
    }
    if (instance.listen_fd() >= 0 && p[1].revents) instance.process_pending();
  }
  return 0;
}
