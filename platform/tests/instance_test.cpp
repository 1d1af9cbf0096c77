// Single instance across real processes: hand-over of a long path, the
// silent end when nobody listens, a stale lock after SIGKILL, and the
// privacy of the instance folder and socket.
#include "fault_shim.h"
#include "single_instance.h"
#include "user_folders.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cerrno>
#include <chrono>
#include <memory>
#include <set>
#include <cstring>
#include <random>
#include <thread>

#include "test_support.h"
#include "file_io.h"
#include "scratch_dir.h"

using suite_test::ScratchDir;
using testing_support::hex;

namespace {

const char* kName = "_TOVRA_QLO_INSTANCE_NAME_";

// One run of the probe program with its standard input and output on pipes.
// With `env` it runs with exactly that environment; with `error_file` its
// standard error goes to that file.
class Probe {
 public:
  Probe(const std::string& folder, const std::vector<std::string>& args, std::vector<std::string> env = {},
        const std::string& error_file = {}) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<std::string> all = {INSTANCE_PROBE, folder, kName};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      if (!error_file.empty()) {
        int err = open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (err < 0 || dup2(err, 2) < 0) _exit(126);
      }
      if (env.empty())
        execv(argv[0], argv.data());
      else
        execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_child_ = in[1];
    from_child_ = out[0];
  }
  ~Probe() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      wait_exit();
    }
    close_input();
    if (from_child_ >= 0) close(from_child_);
  }

  // The next line the probe prints; empty after a generous limit.
  std::string line() {
    for (int rounds = 0; rounds < 300; ++rounds) {
      size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string l = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return l;
      }
      struct pollfd p {
        from_child_, POLLIN, 0
      };
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[65536];
      ssize_t n = read(from_child_, buf, sizeof buf);
      if (n <= 0) break;
      buffer_.append(buf, static_cast<size_t>(n));
    }
    return {};
  }
  // Writes one line to the probe's standard input.
  bool send(const std::string& text) {
    std::string l = text + "\n";
    return write(to_child_, l.data(), l.size()) == static_cast<ssize_t>(l.size());
  }
  void close_input() {
    if (to_child_ >= 0) close(to_child_);
    to_child_ = -1;
  }
  // Exit status, or -1 when killed by a signal.
  int wait_exit() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void kill_hard() {
    kill(pid_, SIGKILL);
    wait_exit();
  }

 private:
  pid_t pid_ = -1;
  int to_child_ = -1, from_child_ = -1;
  std::string buffer_;
};

TEST(SingleInstance, SecondStartHandsOverLongPathByteExact) {
  ScratchDir dir;
  std::string folder = dir / "run/tovra";
  Probe first(folder, {"run"});
  ASSERT_EQ(first.line(), "first");

  std::string path = "/home/u/リスト 表ソ/\"quoted\" 'single' $x\\";
  while (path.size() < 4000) path += " a\"b'c";
  path.resize(4000);
  path += ".ini";
  Probe second(folder, {"run", path});
  EXPECT_EQ(second.line(), "handed-over");
  EXPECT_EQ(second.wait_exit(), 0);
  EXPECT_EQ(first.line(), "got L" + hex(path));

  // The switch with no path hands over an empty text.
  Probe third(folder, {"run"});
  EXPECT_EQ(third.line(), "handed-over");
  EXPECT_EQ(third.wait_exit(), 0);
  EXPECT_EQ(first.line(), "got -");

  first.close_input();
  EXPECT_EQ(first.wait_exit(), 0);
}

// A start that finds the lock held and nobody listening waits, then ends
// without a word; its list reaches nobody, not even a holder that begins to
// listen later: the next start's list is the first thing the holder gets.
TEST(SingleInstance, LockHeldWithoutListenerEndsSilentlyAfterTheWait) {
  ScratchDir dir;
  std::string folder = dir / "tovra";
  Probe holder(folder, {"hold"});
  ASSERT_EQ(holder.line(), "first");
  Probe second(folder, {"run", "/some/list.ini"});
  EXPECT_EQ(second.line(), "waiting");
  EXPECT_EQ(second.line(), "silent");
  EXPECT_EQ(second.wait_exit(), 0);
  ASSERT_TRUE(holder.send("listen"));
  ASSERT_EQ(holder.line(), "listening");
  Probe third(folder, {"run", "/third.ini"});
  EXPECT_EQ(third.line(), "handed-over");
  EXPECT_EQ(holder.line(), "got L" + hex("/third.ini"));
}

// Starts that find the lock held while its holder does not listen yet (its
// window is still being made) wait: when the holder begins to listen, every
// one of them hands its list over; when the holder ends instead, one of them
// becomes the first instance and takes the others' lists.
TEST(SingleInstance, StartsWaitForTheHolderToListen) {
  struct Case {
    const char* what;
    bool holder_listens;
  } cases[] = {{"holder listens", true}, {"holder ends", false}};
  constexpr int kStarts = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    std::string folder = dir / "tovra";
    auto holder = std::make_unique<Probe>(folder, std::vector<std::string>{"hold"});
    ASSERT_EQ(holder->line(), "first");
    std::vector<std::unique_ptr<Probe>> starts;
    std::vector<std::string> lists;
    for (int i = 0; i < kStarts; ++i) {
      lists.push_back("/lists/" + std::to_string(i) + ".ini");
      starts.push_back(std::make_unique<Probe>(folder, std::vector<std::string>{"run", lists.back()}));
    }
    for (auto& s : starts) ASSERT_EQ(s->line(), "waiting");

    Probe* receiver = holder.get();
    std::set<std::string> expected;
    if (c.holder_listens) {
      ASSERT_TRUE(holder->send("listen"));
      ASSERT_EQ(holder->line(), "listening");
      for (auto& s : starts) EXPECT_EQ(s->line(), "handed-over");
      for (const std::string& l : lists) expected.insert("got L" + hex(l));
    } else {
      holder->close_input();
      EXPECT_EQ(holder->wait_exit(), 0);
      receiver = nullptr;
      for (int i = 0; i < kStarts; ++i) {
        const std::string said = starts[i]->line();
        if (said == "first" && !receiver) {
          receiver = starts[i].get();
          continue;
        }
        EXPECT_EQ(said, "handed-over") << "start " << i;
        expected.insert("got L" + hex(lists[i]));
      }
      ASSERT_NE(receiver, nullptr);
    }
    std::set<std::string> got;
    for (size_t i = 0; i < expected.size(); ++i) got.insert(receiver->line());
    EXPECT_EQ(got, expected);
  }
}

// A socket address holds about a hundred bytes; a user's cache folder may
// lie deeper than that. The hand-over works all the same.
TEST(SingleInstance, DeepFolderStillHandsOver) {
  ScratchDir dir;
  std::string folder = dir.path();
  while (folder.size() < 200) folder += "/a-rather-long-folder-name";
  folder += "/Tovra/instance";
  Probe first(folder, {"run"});
  ASSERT_EQ(first.line(), "first");
  struct stat st;
  ASSERT_EQ(lstat((folder + "/" + kName + ".sock").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  Probe second(folder, {"run", "/deep.ini"});
  EXPECT_EQ(second.line(), "handed-over");
  EXPECT_EQ(second.wait_exit(), 0);
  EXPECT_EQ(first.line(), "got L" + hex("/deep.ini"));
}

TEST(SingleInstance, KilledInstanceDoesNotBlockANewStart) {
  ScratchDir dir;
  std::string folder = dir / "tovra";
  {
    Probe first(folder, {"run"});
    ASSERT_EQ(first.line(), "first");
    first.kill_hard();
  }
  // Its lock file and socket file are still there.
  struct stat st;
  EXPECT_EQ(lstat((folder + "/" + kName + ".sock").c_str(), &st), 0);
  Probe next(folder, {"run"});
  EXPECT_EQ(next.line(), "first");
  Probe second(folder, {"run", "/l.ini"});
  EXPECT_EQ(second.line(), "handed-over");
  EXPECT_EQ(next.line(), "got L" + hex("/l.ini"));
}

TEST(SingleInstance, FolderIsPrivateAndOtherUsersAreRefused) {
  ScratchDir dir;
  std::string folder = dir / "tovra";
  platform::SingleInstance inst(folder, kName);
  ASSERT_EQ(inst.FindPreviousInstance(), platform::SingleInstance::Found::first);
  int received = 0;
  ASSERT_TRUE(inst.Listen([&](const platform::HandOver&) { ++received; }));
  struct stat st;
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(lstat(inst.SocketPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  if (geteuid() != 0) GTEST_SKIP() << "another user id needs root";
  // Everything above the instance folder may be passed through, so that only
  // the folder's own mode keeps the other user out.
  chmod(dir.path().c_str(), 0711);

  // Another user cannot reach the socket through the folder, and when the
  // folder is opened up on purpose the receiver still drops the message.
  for (bool open_folder : {false, true}) {
    SCOPED_TRACE(open_folder ? "folder opened" : "folder private");
    if (open_folder) {
      chmod(folder.c_str(), 0777);
      chmod(inst.SocketPath().c_str(), 0777);
    }
    pid_t pid = fork();
    if (pid == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
      int s = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::strncpy(addr.sun_path, inst.SocketPath().c_str(), sizeof addr.sun_path - 1);
      if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(errno == EACCES ? 0 : 11);
      const char msg[] = {'T', 'V', 'H', '1', 1, 1, 0, 0, 0, 'x'};
      (void)!send(s, msg, sizeof msg, MSG_NOSIGNAL);
      char answer;
      _exit(read(s, &answer, 1) <= 0 ? 1 : 12);  // no answer: the message was dropped
    }
    int status = 0;
    // The receiver handles the connection while the child waits for its answer.
    for (int rounds = 0; rounds < 300; ++rounds) {
      inst.ProcessPending();
      if (waitpid(pid, &status, WNOHANG) == pid) break;
      struct pollfd p {
        inst.ListenFd(), POLLIN, 0
      };
      poll(&p, 1, 100);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), open_folder ? 1 : 0);
    EXPECT_EQ(received, 0);
  }
}

// A message whose connection closes unread (the listener went with it still
// queued) is sent again once someone reads it; nothing is lost.
TEST(SingleInstance, MessageClosedUnreadIsSentAgain) {
  ScratchDir dir;
  platform::SingleInstance first(dir / "tovra", kName);
  ASSERT_EQ(first.FindPreviousInstance(), platform::SingleInstance::Found::first);
  std::vector<std::string> got;
  ASSERT_TRUE(first.Listen([&](const platform::HandOver& h) { got.push_back(h.list_path); }));
  platform::SingleInstance second(dir / "tovra", kName);
  std::atomic<bool> done{false};
  platform::Claim claim = platform::Claim::first;
  std::thread start([&] {
    claim = platform::ClaimInstance(second, platform::HandOver{true, "/again.ini"});
    done = true;
  });
  // The first connection is taken once its message has arrived, and closed
  // without reading or answering.
  struct pollfd p {
    first.ListenFd(), POLLIN, 0
  };
  ASSERT_EQ(poll(&p, 1, 10000), 1);
  int c = accept4(first.ListenFd(), nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(c, 0);
  struct pollfd q {
    c, POLLIN, 0
  };
  EXPECT_EQ(poll(&q, 1, 10000), 1);
  close(c);
  for (int rounds = 0; rounds < 200 && !done; ++rounds) {
    poll(&p, 1, 50);
    first.ProcessPending();
  }
  start.join();
  EXPECT_EQ(claim, platform::Claim::handed_over);
  EXPECT_EQ(got, std::vector<std::string>{"/again.ini"});
}

// Without a runtime folder the instance folder is the user's own, below the
// cache: a folder another user made at a guessable name in a shared folder
// changes nothing, and a second start still hands its list over.
TEST(SingleInstance, FallbackFolderIsTheUsersOwn) {
  ScratchDir dir;
  platform::UserFolders folders;
  folders.home = dir / "home";
  folders.cache_home = dir / "cache";
  const std::string path = folders.instance_folder_path();
  EXPECT_EQ(path.rfind(folders.cache_home + "/", 0), 0u) << path;
  if (geteuid() != 0) GTEST_SKIP() << "another user id needs root";

  // A user id of this run's own; root takes the shared name first.
  const uid_t user = 40000 + static_cast<uid_t>(getpid() % 20000);
  const std::string shared = "/tmp/tovra-" + std::to_string(user);
  rmdir(shared.c_str());
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0) << shared;
  ASSERT_EQ(chown(dir.path().c_str(), user, user), 0);
  pid_t pid = fork();
  if (pid == 0) {
    if (setgid(user) != 0 || setuid(user) != 0) _exit(10);
    const std::string own = folders.instance_folder_path();
    platform::SingleInstance first(own, kName);
    if (first.FindPreviousInstance() != platform::SingleInstance::Found::first) _exit(11);
    std::string got;
    if (!first.Listen([&](const platform::HandOver& h) { got = h.list_path; })) _exit(12);
    struct stat st;
    if (lstat(own.c_str(), &st) != 0 || (st.st_mode & 0777) != 0700 || st.st_uid != user) _exit(13);
    platform::SingleInstance second(own, kName);
    std::atomic<bool> done{false};
    platform::Claim claim = platform::Claim::first;
    std::thread start([&] {
      claim = platform::ClaimInstance(second, platform::HandOver{true, "/l.ini"});
      done = true;
    });
    for (int rounds = 0; rounds < 300 && !done; ++rounds) {
      struct pollfd p {
        first.ListenFd(), POLLIN, 0
      };
      if (poll(&p, 1, 100) > 0) first.ProcessPending();
    }
    start.join();
    _exit(claim == platform::Claim::handed_over && got == "/l.ini" ? 0 : 14);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  rmdir(shared.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The user's folders of a program start, below `dir`, as its environment.
struct StartFolders {
  explicit StartFolders(const ScratchDir& dir) : run(dir / "run"), cache(dir / "cache"), home(dir / "home") {
    mkdir(run.c_str(), 0700);
    mkdir(cache.c_str(), 0700);
    mkdir(home.c_str(), 0700);
  }
  std::vector<std::string> env() const {
    return {"HOME=" + home, "XDG_RUNTIME_DIR=" + run, "XDG_CACHE_HOME=" + cache,
            "XDG_CONFIG_HOME=" + home + "/.config"};
  }
  std::string run, cache, home;
};

bool is_socket(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// An instance folder that is there but refused (another user's, whatever
// its mode; a link; a file; a lock file that will not open) gives way to a
// private folder in the user's own cache, the same for every start: one
// first instance, and the next start hands its list over.
TEST(SingleInstance, RefusedFolderGivesWayToAPrivateOne) {
  constexpr uid_t kOther = 65534;
  struct Case {
    const char* what;
    bool needs_root;  // another user id
    std::function<void(const StartFolders&)> refuse;
    const char* used;  // the folder the starts meet in, below the cache
  };
  const auto foreign = [](const std::string& path, mode_t mode) {
    ASSERT_EQ(mkdir(path.c_str(), mode), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_EQ(chown(path.c_str(), kOther, kOther), 0);
  };
  const Case cases[] = {
      {"another user's folder", true, [&](const StartFolders& f) { foreign(f.run + "/tovra", 0700); },
       "/Tovra/instance"},
      {"another user's folder open to all", true,
       [&](const StartFolders& f) { foreign(f.run + "/tovra", 0777); }, "/Tovra/instance"},
      {"a link to a folder", false,
       [](const StartFolders& f) {
         ASSERT_EQ(mkdir((f.home + "/elsewhere").c_str(), 0700), 0);
         ASSERT_EQ(symlink((f.home + "/elsewhere").c_str(), (f.run + "/tovra").c_str()), 0);
       },
       "/Tovra/instance"},
      {"a file", false,
       [](const StartFolders& f) { ASSERT_TRUE(suite_test::write_file(f.run + "/tovra", "x")); },
       "/Tovra/instance"},
      {"a lock file that is a link", false,
       [](const StartFolders& f) {
         ASSERT_EQ(mkdir((f.run + "/tovra").c_str(), 0700), 0);
         ASSERT_EQ(symlink((f.home + "/lock").c_str(), (f.run + "/tovra/" + kName + ".lock").c_str()), 0);
       },
       "/Tovra/instance"},
      {"another user's folders in the runtime folder and below the cache's Tovra", true,
       [&](const StartFolders& f) {
         foreign(f.run + "/tovra", 0700);
         foreign(f.cache + "/Tovra", 0755);
         foreign(f.cache + "/Tovra/instance", 0700);
       },
       "/tovra-instance"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && geteuid() != 0) continue;
    ScratchDir dir;
    const StartFolders folders(dir);
    c.refuse(folders);
    if (testing::Test::HasFatalFailure()) return;
    const std::string used = folders.cache + c.used;

    Probe first("-", {"run"}, folders.env(), dir / "first.err");
    ASSERT_EQ(first.line(), "first");
    EXPECT_TRUE(is_socket(used + "/" + kName + ".sock")) << used;
    struct stat st;
    ASSERT_EQ(lstat(used.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    Probe second("-", {"run", "/a list.ini"}, folders.env(), dir / "second.err");
    EXPECT_EQ(second.line(), "handed-over");
    EXPECT_EQ(second.wait_exit(), 0);
    EXPECT_EQ(first.line(), "got L" + hex("/a list.ini"));
    // Nothing to say: both found their folder.
    EXPECT_EQ(suite_test::read_text(dir / "first.err"), "");
    EXPECT_EQ(suite_test::read_text(dir / "second.err"), "");
    // The refused folder is left as it was.
    if (c.needs_root) {
      ASSERT_EQ(lstat((folders.run + "/tovra").c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, kOther);
    }
  }
}

// Two starts, the second with a list, that each run on their own and end
// with 0; what they say goes to first.err and second.err in `dir`.
void TwoStartsRunAlone(const ScratchDir& dir, const std::vector<std::string>& env) {
  Probe first("-", {"run"}, env, dir / "first.err");
  EXPECT_EQ(first.line(), "alone");
  EXPECT_EQ(first.wait_exit(), 0);
  Probe second("-", {"run", "/l.ini"}, env, dir / "second.err");
  EXPECT_EQ(second.line(), "alone");
  EXPECT_EQ(second.wait_exit(), 0);
}

// When no folder can be made private, each start runs on its own and says
// on standard error which folders it tried and what was wrong with them.
TEST(SingleInstance, NoPrivateFolderRunsAloneAndSaysWhy) {
  ScratchDir dir;
  const StartFolders folders(dir);
  const std::vector<std::string> tried = {folders.run + "/tovra", folders.cache + "/Tovra/instance",
                                          folders.cache + "/tovra-instance"};
  ASSERT_EQ(mkdir((folders.cache + "/Tovra").c_str(), 0700), 0);
  for (const std::string& path : tried) ASSERT_TRUE(suite_test::write_file(path, "x"));

  TwoStartsRunAlone(dir, folders.env());
  for (const char* who : {"first.err", "second.err"}) {
    SCOPED_TRACE(who);
    const std::string said = suite_test::read_text(dir / who);
    EXPECT_NE(said.find("runs on its own"), std::string::npos) << said;
    for (const std::string& path : tried)
      EXPECT_NE(said.find(path + ": is not a folder"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

// A lock that cannot be had at all (flock failing with ENOLCK, as on a
// network home without a lock daemon) is not another instance: each start
// runs on its own at once, never waits for a holder that is not there,
// and says which lock file and why. Where the lock works, the second start
// hands its list over as usual.
TEST(SingleInstance, LockThatCannotBeHadRunsAloneAndSaysWhy) {
  ScratchDir dir;
  const StartFolders folders(dir);
  std::vector<std::string> env = folders.env();
  env.push_back(std::string("LD_PRELOAD=") + suite_fault::preload_path());
  env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  env.push_back("SUITE_FAULT_FLOCK=" + std::to_string(ENOLCK));
  const std::string lock = folders.run + "/tovra/" + kName + ".lock";
  TwoStartsRunAlone(dir, env);
  for (const char* who : {"first.err", "second.err"}) {
    SCOPED_TRACE(who);
    const std::string said = suite_test::read_text(dir / who);
    EXPECT_NE(said.find("runs on its own"), std::string::npos) << said;
    EXPECT_NE(said.find(lock + ": cannot be locked (" + std::strerror(ENOLCK) + ")"), std::string::npos)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }

  // The same starts with the lock working.
  Probe first("-", {"run"}, folders.env(), dir / "first.err");
  EXPECT_EQ(first.line(), "first");
  Probe second("-", {"run", "/l.ini"}, folders.env(), dir / "second.err");
  EXPECT_EQ(second.line(), "handed-over");
  EXPECT_EQ(second.wait_exit(), 0);
  EXPECT_EQ(first.line(), "got L" + hex("/l.ini"));
  EXPECT_EQ(suite_test::read_text(dir / "first.err"), "");
}

TEST(SingleInstance, OversizedOrMalformedMessagesAreDropped) {
  ScratchDir dir;
  platform::SingleInstance inst(dir / "tovra", kName);
  ASSERT_EQ(inst.FindPreviousInstance(), platform::SingleInstance::Found::first);
  std::vector<platform::HandOver> got;
  ASSERT_TRUE(inst.Listen([&](const platform::HandOver& h) { got.push_back(h); }));
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"wrong magic", std::string("XXXX\x01\x01\0\0\0a", 10)},
      {"length above the cap", std::string("TVH1\x01\xff\xff\xff\x7f", 9)},
      {"cut short", std::string("TVH1\x01\x05\0\0\0ab", 11)},
      {"good", std::string("TVH1\x01\x02\0\0\0ok", 11)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, inst.SocketPath().c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(write(s, c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
    shutdown(s, SHUT_WR);  // a cut message ends at end-of-file, not at the time limit
    inst.ProcessPending();
    close(s);
  }
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].list_path, "ok");
  inst.StopListening();
  struct stat st;
  EXPECT_NE(lstat(inst.SocketPath().c_str(), &st), 0);
}

}  // namespace

namespace {

// Mutated hand-over messages: the receiver never crashes, and whatever it
// accepts is exactly what the bytes said.
TEST(SingleInstance, MutatedMessagesAreHandledSafely) {
  ScratchDir dir;
  platform::SingleInstance inst(dir / "tovra", kName);
  ASSERT_EQ(inst.FindPreviousInstance(), platform::SingleInstance::Found::first);
  std::vector<platform::HandOver> got;
  ASSERT_TRUE(inst.Listen([&](const platform::HandOver& h) { got.push_back(h); }));
  const std::string good = std::string("TVH1\x01\x0a\0\0\0", 9) + "/a b/表.ini";
  std::mt19937 rng(7100);
  for (int round = 0; round < 300; ++round) {
    std::string m = good;
    int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits; ++e) {
      size_t pos = rng() % m.size();
      if (rng() % 4 == 0)
        m.erase(pos, 1);
      else
        m[pos] = static_cast<char>(rng());
    }
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, inst.SocketPath().c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(send(s, m.data(), m.size(), MSG_NOSIGNAL), static_cast<ssize_t>(m.size()));
    shutdown(s, SHUT_WR);
    got.clear();
    inst.ProcessPending();
    close(s);
    if (got.empty()) continue;
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(m.compare(0, 4, "TVH1"), 0);
    std::uint32_t len = 0;
    for (int i = 0; i < 4; ++i)
      len |= static_cast<std::uint32_t>(static_cast<unsigned char>(m[5 + i])) << (8 * i);
    EXPECT_EQ(got[0].list_path, m.substr(9, len)) << "round " << round;
    EXPECT_EQ(got[0].has_list, (m[4] & 1) != 0);
  }
}

}  // namespace
