// single_instance.h - one running instance per program and user, with hand-over.
//
// A lock file ("<name>.lock", flock) held for the program's life stands for
// the named mutex; a local socket ("<name>.sock") opened while the main
// window exists stands for the window property. Both live in the per-user
// instance folder (0700). The kernel drops the lock when a process dies, so
// a crashed instance never blocks a new start; a socket file it leaves
// behind is replaced by the next first instance. A start that finds the
// lock held while its holder does not listen yet (the window is still being
// made) waits for the holder (ClaimInstance), so starts that overlap lose
// no list.
//
// Hand-over message (second instance to first, one per connection):
//   4 bytes "TVH1", 1 byte flags (bit 0: a list path follows),
//   4 bytes path length (little endian, at most kMaxHandOverPath), the path.
// The receiver answers one byte (1) once its callback has run, so the
// sender waits as it would for a synchronous message. The receiver accepts
// only peers of its own user id.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct HandOver {
  bool has_list = false;  // the switch "ini" was given
  std::string list_path;  // the image-list path, byte for byte
};

inline constexpr size_t kMaxHandOverPath = 64 * 1024;

class SingleInstance {
 public:
  enum class Found {
    first,          // no other instance: this one holds the lock
    running,        // another instance holds the lock and listens
    not_listening,  // another instance holds the lock but shows no window
  };

  // `folder` is the per-user instance folder; it is made private (0700).
  SingleInstance(std::string folder, std::string name);
  // The folders to try in order (UserFolders::instance_folder_paths): the
  // first that can be made private (0700, the user's, a real folder) and
  // whose lock file opens is used; one that is there but refused is passed
  // over.
  SingleInstance(std::vector<std::string> folders, std::string name);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the lock when it is free; otherwise connects to the running
  // instance. When no folder can be made private, or the lock cannot be
  // had at all (flock failing otherwise than for a holder: ENOLCK on a
  // network home), the program runs as a first instance without the lock,
  // and AloneReason() says why; such a failure is never taken for another
  // instance.
  Found FindPreviousInstance();
  // Why this start holds no lock although it runs (empty when it holds one
  // or has not tried): each folder and what was wrong with it.
  const std::string& AloneReason() const { return alone_reason_; }
  // The folder in use (the first to try before one was chosen).
  const std::string& Folder() const { return folder_; }

  // Second instance: sends the hand-over on the connection made by
  // FindPreviousInstance and waits for the answer. True when it was taken.
  bool PassHandOver(const HandOver& message);
  enum class Sent {
    taken,          // the receiver answered after its callback
    not_delivered,  // no connection, or it closed before the receiver read it
    unanswered,     // sent, but no answer in time (the receiver may have it)
  };
  Sent SendHandOver(const HandOver& message);

  // First instance: opens the socket (when the main window exists); each
  // message reaches `on_message` from ProcessPending().
  bool Listen(std::function<void(const HandOver&)> on_message);
  // Closes and removes the socket (when the main window goes).
  void StopListening();
  // The listening descriptor, for the window's event loop (-1 when closed).
  int ListenFd() const { return listen_fd_; }
  // Accepts waiting connections and handles their messages; returns how
  // many messages reached the callback. Never blocks for long: a peer that
  // does not send its message in time is dropped.
  int ProcessPending();

  std::string LockPath() const { return folder_ + "/" + name_ + ".lock"; }
  std::string SocketPath() const { return folder_ + "/" + name_ + ".sock"; }

 private:
  bool HandleConnection(int fd);
  // Opens the lock file of the chosen folder, choosing it first; -1 (and
  // alone_reason_ set) when no folder will do.
  int OpenLock();
  std::vector<std::string> folders_;
  bool chosen_ = false;
  std::string alone_reason_;
  std::string folder_;
  std::string name_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  int peer_fd_ = -1;  // connection of a second instance to the first
  std::function<void(const HandOver&)> on_message_;
};

// How long a start that finds the lock held waits for the holder to listen.
inline constexpr std::chrono::milliseconds kHandOverWait{10000};

// What a program's start-up does with the single instance.
enum class Claim {
  first,        // this start holds the lock: it goes on and opens its window
  handed_over,  // the running instance took the message: this start ends
  unanswered,   // the lock stayed held and nobody answered: this start ends
};

// The start-up's single-instance step, the same in every program: takes the
// lock, or hands `message` to the instance that holds it. `on_wait` (may be
// empty) runs once when this start begins to wait for the holder. A start
// that runs without the lock (no folder could be made private, or the lock
// cannot be had) says why on standard error.
Claim ClaimInstance(SingleInstance& instance, const HandOver& message,
                    std::chrono::milliseconds wait = kHandOverWait,
                    const std::function<void()>& on_wait = {});

}  // namespace platform
