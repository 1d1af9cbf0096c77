// reduce_commands.cpp: quantize and remap, the photo builder's colour
// reduction and page-picture writers from the command line (used by the
// tests and by bench/codec/quantise.sh).
#include "reduce_commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// Reduces IN with the record and writes OUT as a page picture.
int Reduce(const char* in, const char* out, const dDitherArg& arg) {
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
  const int r = SaveImageByExtension(out, reduced.get());
  if (r <= 0) {
    std::fprintf(stderr, "qtv-tool: %s: %s (%d)\n", out, r == 0 ? "name it .gif or .png" : "write failed", r);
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
