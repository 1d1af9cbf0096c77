// reduce_commands.cpp: quantize and remap, the photo builder's colour
// reduction and page-picture writers from the command line (used by the
// tests and by bench/codec/quantise.sh).
#include "reduce_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "base_file.h"
#include "dimageop.h"
#include "image_file.h"
#include "photo_image.h"

namespace {

int ReduceUsage() {
  std::fprintf(stderr,
               "usage: qtv-tool quantize [-dither] N IN OUT.gif|png\n"
               "       qtv-tool remap 332|bw|grey4|grey16 [-dither] IN OUT.gif|png\n");
  return 2;
}

// The photo builder's fixed maps by name; false for an unknown name.
bool FixedMap(const std::string& name, dColormap& map) {
  if (name == "332") {
    map.set_count(256);
    Make332Palette(map);
    return true;
  }
  const int n = name == "bw" ? 2 : name == "grey4" ? 4 : name == "grey16" ? 16 : 0;
  if (!n) return false;
  map.set_count(n);
  for (int i = 0; i < n; ++i) {
    const uint8_t v = uint8_t(i * 255 / (n - 1));
    map.set(i, v, v, v);
  }
  return true;
}

// Why `out` was not written, from what stands at its name and the errno of
// the failed write.
std::string WriteProblem(const char* out, int err) {
  struct stat st {};
  if (::lstat(out, &st) == 0) {
    if (S_ISLNK(st.st_mode)) return base_write_result_text(BASE_WRITE_LINK);
    if (!S_ISREG(st.st_mode)) return base_write_result_text(BASE_WRITE_NOT_FILE);
  }
  return std::string("cannot be written: ") + std::strerror(err ? err : EIO);
}

// Reduces IN with the record and writes OUT as a page picture.
int Reduce(const char* in, const char* out, const dDitherArg& arg) {
  int fd = -1;
  if (const int opened = base_open_read(in, &fd); opened != BASE_READ_OK) {
    std::fprintf(stderr, "qtv-tool: %s: %s\n", in,
                 opened == BASE_READ_NOT_FILE
                     ? "is not a file that can be read"
                     : (std::string("cannot be read: ") + std::strerror(errno)).c_str());
    return 1;
  }
  ::close(fd);
  const dImagePtr<dDirectImage> img(LoadImageRotated(in, 0, 0, Fit::when_larger, 0));
  if (!img) {
    std::fprintf(stderr, "qtv-tool: %s: not a readable image\n", in);
    return 1;
  }
  const dImagePtr<dPseudoImage> reduced(dDitherImage(img.get(), &arg));
  if (!reduced) {
    std::fprintf(stderr, "qtv-tool: colour reduction failed\n");
    return 1;
  }
  errno = 0;
  const int r = SaveImageByExtension(out, reduced.get());
  if (r <= 0) {
    const int err = errno;
    std::fprintf(stderr, "qtv-tool: %s: %s (%d)\n", out,
                 r == 0 ? "name it .gif or .png" : WriteProblem(out, err).c_str(), r);
    return 1;
  }
  return 0;
}

}  // namespace

int ReduceCommand(int argc, char** argv) {
  if (argc < 3) return ReduceUsage();
  const std::string cmd = argv[1];
  int i = 2;
  dColormap map;
  dDitherArg arg;
  if (cmd == "remap") {
    if (!FixedMap(argv[i++], map)) return ReduceUsage();
    arg.colormap = &map;
    arg.count = map.count();
  } else if (cmd != "quantize") {
    return ReduceUsage();
  }
  if (i < argc && !std::strcmp(argv[i], "-dither")) {
    arg.dither = 1;
    ++i;
  }
  if (cmd == "quantize") {
    if (i >= argc) return ReduceUsage();
    char* end = nullptr;
    const long n = std::strtol(argv[i++], &end, 10);
    if (*end || n < 1 || n > 256) return ReduceUsage();
    arg.count = int(n);
  }
  if (i + 2 != argc) return ReduceUsage();
  return Reduce(argv[i], argv[i + 1], arg);
}
