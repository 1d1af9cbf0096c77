// vimage-tool: draws a picture file with the image model into a PNG.
//   vimage-tool draw [--mode M] [--centre] [--opaque] [--at X,Y] [--bg RRGGBB]
//                    [--depth 8|32] FILE W H OUT.png
// Direct pictures are set as codec images (class found from the pixels),
// palette pictures as palette DIBs (mode 1 when every pixel is opaque, else
// mode 0 with alpha). The W x H target is filled with the background (at 8
// bits an Indexed8 image with the cube's colours, the background dithered
// through the cube), the picture drawn into all of it, and the target
// written as PNG.
#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base_file.h"
#include "dimagefile.h"
#include "vimage_qt.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: vimage-tool draw [--mode M] [--centre] [--opaque] [--at X,Y] "
               "[--bg RRGGBB] [--depth 8|32] FILE W H OUT.png\n");
  return 2;
}

std::unique_ptr<dImageFile> make_reader(int type) {
  switch (type) {
    case dFileBMP: return std::make_unique<dBMPImageFile>();
    case dFileGIF: return std::make_unique<dGifImageFile>();
    case dFileJPEG: return std::make_unique<dJPGImageFile>();
    case dFileTIFF: return std::make_unique<dTIFImageFile>();
    case dFilePCD: return std::make_unique<dPCDImageFile>();
    case dFilePNG: return std::make_unique<dPNGImageFile>();
    default: return nullptr;
  }
}

bool parse_int(const char* s, long lo, long hi, int& out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (!*s || *end || v < lo || v > hi) return false;
  out = int(v);
  return true;
}

// Reads the file into the image model; false with a message.
bool load(const char* path, vImage& image) {
  const int type = dImageFile::read_filetype(path);
  auto file = make_reader(type);
  const int r = file ? file->read(path) : type;
  if (!file || r <= 0 || !file->image) {
    std::fprintf(stderr, "vimage-tool: %s: cannot read the picture (%d)\n", path, r);
    return false;
  }
  if (file->image->color_class() == 1) {
    dImage* picture = file->image;
    file->image = nullptr;
    file->owned = false;
    return image.set_image(picture, 0, 0, 0, 0, 0);
  }
  const auto* pseudo = static_cast<const dPseudoImage*>(file->image);
  const bool opaque = pixel_transparency(*pseudo) == vTransparencyOpaque;
  return image.set_pseudo_image(pseudo, opaque ? 1 : 0, !opaque, 0, 0, 0, 0);
}

int draw(int argc, char** argv) {
  int mode = 0, depth = 32, at_x = 0, at_y = 0;
  bool centre = false, opaque = false;
  uint32_t bg = 0xffffff;
  int i = 2;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    const std::string opt = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (opt == "--centre") {
      centre = true;
    } else if (opt == "--opaque") {
      opaque = true;
    } else if (opt == "--mode" && value && parse_int(value, -1000, 1000, mode)) {
      ++i;
    } else if (opt == "--depth" && value && parse_int(value, 8, 32, depth) &&
               (depth == 8 || depth == 32)) {
      ++i;
    } else if (opt == "--at" && value &&
               std::sscanf(value, "%d,%d", &at_x, &at_y) == 2) {
      ++i;
    } else if (opt == "--bg" && value && std::strlen(value) == 6 &&
               std::strspn(value, "0123456789abcdefABCDEF") == 6) {
      bg = uint32_t(std::strtoul(value, nullptr, 16));
      ++i;
    } else {
      return usage();
    }
  }
  int w = 0, h = 0;
  if (argc - i != 4 || !parse_int(argv[i + 1], 1, 16384, w) || !parse_int(argv[i + 2], 1, 16384, h))
    return usage();
  const char* file = argv[i];
  const char* out = argv[i + 3];

  vImage image;
  if (!load(file, image)) return 1;

  QImage target;
  if (depth == 32) {
    target = QImage(w, h, QImage::Format_RGB32);
    target.fill(QColor::fromRgb(0xff000000u | bg));
  } else {
    target = QImage(w, h, QImage::Format_Indexed8);
    const CPalette* cube = get_cube_palette();
    target.setColorTable(QList<QRgb>(cube->entries.begin(), cube->entries.end()));
    for (int y = 0; y < h; ++y) {
      uchar* row = target.scanLine(y);
      for (int x = 0; x < w; ++x)
        row[x] = color_cube().index(uint8_t(bg >> 16), uint8_t(bg >> 8), uint8_t(bg), y, x);
    }
  }
  if (target.isNull()) {
    std::fprintf(stderr, "vimage-tool: no memory for a %d x %d target\n", w, h);
    return 1;
  }
  image.draw(target, 0, 0, w, h, at_x, at_y, centre, mode, opaque);
  // Encoded in memory, then written by the file rule (temporary file renamed
  // into place).
  QByteArray png;
  QBuffer buffer(&png);
  const bool encoded = buffer.open(QIODevice::WriteOnly) && target.save(&buffer, "PNG");
  if (!encoded || base_replace_file(out, png.constData(), size_t(png.size()), BASE_MODE_KEEP) !=
                      BASE_WRITE_OK) {
    std::fprintf(stderr, "vimage-tool: %s: cannot write\n", out);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "draw") == 0) return draw(argc, argv);
  return usage();
}
