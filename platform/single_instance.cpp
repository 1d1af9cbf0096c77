// single_instance.cpp - lock file and local socket.
#include "single_instance.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "base_file.h"
#include "file_safety.h"

namespace platform {
namespace {

constexpr char kMagic[4] = {'T', 'V', 'H', '1'};
// How long one side waits for the other before it gives up on a connection.
constexpr int kPeerTimeoutMs = 5000;
constexpr int kAnswerTimeoutMs = 60000;

bool make_address(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The address of `file` in `folder`. A path too long for an address goes
// through an open descriptor of the folder ("/proc/self/fd/N/file"), held
// until the socket is bound or connected.
class SocketAddress {
 public:
  SocketAddress(const std::string& folder, const std::string& file) {
    std::string path = folder + "/" + file;
    if (path.size() >= sizeof addr_.sun_path) {
      folder_fd_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (folder_fd_ < 0) return;
      path = "/proc/self/fd/" + std::to_string(folder_fd_) + "/" + file;
    }
    ok_ = make_address(path, addr_);
  }
  ~SocketAddress() {
    if (folder_fd_ >= 0) close(folder_fd_);
  }
  SocketAddress(const SocketAddress&) = delete;
  SocketAddress& operator=(const SocketAddress&) = delete;
  bool ok() const { return ok_; }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&addr_); }

 private:
  sockaddr_un addr_{};
  int folder_fd_ = -1;
  bool ok_ = false;
};

// Reads exactly `len` bytes within the time limit.
bool read_exact(int fd, void* buf, size_t len, int timeout_ms) {
  auto* p = static_cast<unsigned char*>(buf);
  while (len > 0) {
    struct pollfd pfd {
      fd, POLLIN, 0
    };
    int r = poll(&pfd, 1, timeout_ms);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    ssize_t n = recv(fd, p, len, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

enum class Answer { byte, closed, late };

// The receiver's one-byte answer: there, the connection closed without it,
// or not within the time limit.
Answer read_answer(int fd, unsigned char& answer, int timeout_ms) {
  for (;;) {
    struct pollfd pfd {
      fd, POLLIN, 0
    };
    int r = poll(&pfd, 1, timeout_ms);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) return Answer::late;
    if (r < 0) return Answer::closed;
    ssize_t n = recv(fd, &answer, 1, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return n == 1 ? Answer::byte : Answer::closed;
  }
}

// What is wrong with a folder ensure_private_folder refused; `error` is the
// errno it left.
std::string refusal(const std::string& folder, int error) {
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0) return std::string("cannot be made (") + std::strerror(error) + ")";
  if (S_ISLNK(st.st_mode)) return "is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return "is not a folder";
  if (st.st_uid != geteuid()) return "belongs to user id " + std::to_string(st.st_uid);
  return std::string("cannot be made private (") + std::strerror(error) + ")";
}

bool send_all(int fd, const void* buf, size_t len) {
  const auto* p = static_cast<const unsigned char*>(buf);
  while (len > 0) {
    ssize_t n = send(fd, p, len, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

SingleInstance::SingleInstance(std::string folder, std::string name)
    : SingleInstance(std::vector<std::string>{std::move(folder)}, std::move(name)) {}

SingleInstance::SingleInstance(std::vector<std::string> folders, std::string name)
    : folders_(std::move(folders)), name_(std::move(name)) {
  for (std::string& f : folders_)
    while (f.size() > 1 && f.back() == '/') f.pop_back();
  if (!folders_.empty()) folder_ = folders_.front();
}

SingleInstance::~SingleInstance() {
  StopListening();
  if (peer_fd_ >= 0) close(peer_fd_);
  if (lock_fd_ >= 0) close(lock_fd_);
}

int SingleInstance::OpenLock() {
  const auto open_lock = [this](const std::string& folder) {
    return open((folder + "/" + name_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  };
  if (chosen_) {
    int fd = open_lock(folder_);
    if (fd < 0) alone_reason_ = folder_ + ": its lock file cannot be opened (" + std::strerror(errno) + ")";
    return fd;
  }
  // Every start of the user walks the same list, so all of them settle on
  // the same folder.
  std::string why;
  for (const std::string& folder : folders_) {
    if (!why.empty()) why += "; ";
    if (!ensure_private_folder(folder)) {
      why += folder + ": " + refusal(folder, errno);
      continue;
    }
    int fd = open_lock(folder);
    if (fd < 0) {
      why += folder + ": its lock file cannot be opened (" + std::strerror(errno) + ")";
      continue;
    }
    folder_ = folder;
    chosen_ = true;
    alone_reason_.clear();
    return fd;
  }
  alone_reason_ = folders_.empty() ? "no folder for the lock (no home, cache or runtime folder)" : why;
  return -1;
}

SingleInstance::Found SingleInstance::FindPreviousInstance() {
  int fd = OpenLock();
  if (fd < 0) return Found::first;
  switch (base_lock_fd(fd, LOCK_EX | LOCK_NB)) {
    case BASE_LOCK_OK:
      lock_fd_ = fd;
      return Found::first;
    case BASE_LOCK_BUSY:
      break;  // another instance holds it
    default: {
      // The lock cannot be had at all (ENOLCK: a home on a network file
      // system without a lock daemon). That says nothing of another
      // instance: this start runs on its own, and says why.
      const int err = errno;
      close(fd);
      alone_reason_ = LockPath() + ": cannot be locked (" + std::strerror(err) + ")";
      return Found::first;
    }
  }
  close(fd);
  SocketAddress addr(folder_, name_ + ".sock");
  if (!addr.ok()) return Found::not_listening;
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return Found::not_listening;
  // A listener whose queue is full makes connect wait: not for ever.
  struct timeval limit {
    kPeerTimeoutMs / 1000, 0
  };
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (connect(s, addr.get(), sizeof(sockaddr_un)) != 0) {
    close(s);
    return Found::not_listening;
  }
  if (peer_fd_ >= 0) close(peer_fd_);
  peer_fd_ = s;
  return Found::running;
}

bool SingleInstance::PassHandOver(const HandOver& message) { return SendHandOver(message) == Sent::taken; }

SingleInstance::Sent SingleInstance::SendHandOver(const HandOver& message) {
  if (peer_fd_ < 0 || message.list_path.size() > kMaxHandOverPath) return Sent::not_delivered;
  std::string packet(kMagic, sizeof kMagic);
  packet += static_cast<char>(message.has_list ? 1 : 0);
  std::uint32_t len = static_cast<std::uint32_t>(message.list_path.size());
  for (int i = 0; i < 4; ++i) packet += static_cast<char>((len >> (8 * i)) & 0xFF);
  packet += message.list_path;
  Sent result = Sent::not_delivered;
  if (send_all(peer_fd_, packet.data(), packet.size())) {
    // The receiver answers after its callback; a connection closed without
    // an answer was never read (the listener closed with it still queued).
    unsigned char answer = 0;
    switch (read_answer(peer_fd_, answer, kAnswerTimeoutMs)) {
      case Answer::byte:
        result = answer == 1 ? Sent::taken : Sent::unanswered;
        break;
      case Answer::closed:
        result = Sent::not_delivered;
        break;
      case Answer::late:
        result = Sent::unanswered;
        break;
    }
  }
  close(peer_fd_);
  peer_fd_ = -1;
  return result;
}

bool SingleInstance::Listen(std::function<void(const HandOver&)> on_message) {
  if (listen_fd_ >= 0) return true;
  // Only the holder of the lock owns the socket name.
  if (lock_fd_ < 0) return false;
  SocketAddress addr(folder_, name_ + ".sock");
  if (!addr.ok()) return false;
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s < 0) return false;
  unlink(SocketPath().c_str());  // left behind by an instance that crashed
  if (bind(s, addr.get(), sizeof(sockaddr_un)) != 0 || ::listen(s, SOMAXCONN) != 0) {
    close(s);
    return false;
  }
  chmod(SocketPath().c_str(), 0600);
  listen_fd_ = s;
  on_message_ = std::move(on_message);
  return true;
}

void SingleInstance::StopListening() {
  if (listen_fd_ < 0) return;
  close(listen_fd_);
  listen_fd_ = -1;
  unlink(SocketPath().c_str());
}

int SingleInstance::ProcessPending() {
  int handled = 0;
  while (listen_fd_ >= 0) {
    int c = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) {
      if (errno == EINTR) continue;
      break;  // EAGAIN: nothing more waiting
    }
    if (HandleConnection(c)) ++handled;
    close(c);
  }
  return handled;
}

bool SingleInstance::HandleConnection(int fd) {
  struct ucred cred;
  socklen_t cred_len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &cred_len) != 0 || cred.uid != geteuid()) return false;
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  unsigned char head[9];
  if (!read_exact(fd, head, sizeof head, kPeerTimeoutMs) || std::memcmp(head, kMagic, 4) != 0) return false;
  std::uint32_t len = 0;
  for (int i = 0; i < 4; ++i) len |= static_cast<std::uint32_t>(head[5 + i]) << (8 * i);
  if (len > kMaxHandOverPath) return false;
  HandOver message;
  message.has_list = (head[4] & 1) != 0;
  message.list_path.resize(len);
  if (len > 0 && !read_exact(fd, message.list_path.data(), len, kPeerTimeoutMs)) return false;
  if (on_message_) on_message_(message);
  unsigned char answer = 1;
  send_all(fd, &answer, 1);
  return true;
}

Claim ClaimInstance(SingleInstance& instance, const HandOver& message, std::chrono::milliseconds wait,
                    const std::function<void()>& on_wait) {
  // The holder of the lock may still be making its window (it listens once
  // the window exists) or may be closing: this start tries again until the
  // holder listens, the lock comes free (this start is then the first) or
  // the time is up.
  const auto end = std::chrono::steady_clock::now() + wait;
  bool waiting = false;
  int pause_ms = 5;
  for (;;) {
    switch (instance.FindPreviousInstance()) {
      case SingleInstance::Found::first:
        if (!instance.AloneReason().empty())
          std::fprintf(
              stderr,
              "%s: the single-instance lock cannot be had, so this start runs on its own "
              "(a running window does not get its list, and later starts do not find this one): %s\n",
              program_invocation_short_name, instance.AloneReason().c_str());
        return Claim::first;
      case SingleInstance::Found::running:
        switch (instance.SendHandOver(message)) {
          case SingleInstance::Sent::taken:
            return Claim::handed_over;
          case SingleInstance::Sent::unanswered:
            // The holder has the message but did not answer in time: sending
            // it again could open the list twice.
            return Claim::unanswered;
          case SingleInstance::Sent::not_delivered:
            break;  // the listener went before it read the message
        }
        break;
      case SingleInstance::Found::not_listening:
        break;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return Claim::unanswered;
    if (!waiting) {
      waiting = true;
      if (on_wait) on_wait();
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
    poll(nullptr, 0, static_cast<int>(std::min<long long>(pause_ms, left + 1)));
    pause_ms = std::min(pause_ms * 2, 50);
  }
}

}  // namespace platform
