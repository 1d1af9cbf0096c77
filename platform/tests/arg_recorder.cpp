// arg_recorder.cpp - stand-in program for launcher tests.
//
// Writes its arguments (argv[1..], each followed by a NUL byte) to the file
// or FIFO named by its own path plus ".args", then ends. Tests copy it under
// the names of the programs they expect to be started.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 2;
  self[n] = '\0';
  std::string out = std::string(self) + ".args";
  std::string data;
  for (int i = 1; i < argc; ++i) {
    data += argv[i];
    data += '\0';
  }
  // A FIFO made by the test is opened without blocking, so a recorder whose
  // test has gone away ends instead of waiting for a reader for ever.
  int fd = -1;
  for (int tries = 0; tries < 1200 && fd < 0; ++tries) {
    fd = open(out.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0 && errno == ENXIO)
      usleep(50000);
    else if (fd < 0)
      return 3;
  }
  if (fd < 0) return 3;
  int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  ftruncate(fd, 0);
  size_t done = 0;
  while (done < data.size()) {
    ssize_t w = write(fd, data.data() + done, data.size() - done);
    if (w <= 0) return 4;
    done += static_cast<size_t>(w);
  }
  close(fd);
  return 0;
}
