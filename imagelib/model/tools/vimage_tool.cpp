// vimage-tool: loads picture files through the image holder and draws or
// decodes them.
//   vimage-tool draw [--mode M] [--centre] [--opaque] [--at X,Y] [--bg RRGGBB]
//                    [--depth 8|32] FILE W H OUT.png
//   vimage-tool load FILE
//   vimage-tool decode FILE OUT.pam
// draw: the W x H target is filled with the background (at 8 bits an
// Indexed8 image with the cube's colours, the background dithered through
// the cube), the picture drawn into all of it, and the target written as
// PNG. load: one line "type W H animated class" (file type, canvas size, 1
// for an animation, transparency class). decode: the canvas as an RGBA PAM (nothing drawn is
// transparent black); an animation is frozen first. An offscreen
// QGuiApplication runs so that metafile text is drawn. A file that does not
// load gives a message and exit status 1.
#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base_file.h"
#include "dimagefile.h"
#include "vgeneric.h"
#include "vimage_qt.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: vimage-tool draw [--mode M] [--centre] [--opaque] [--at X,Y] "
               "[--bg RRGGBB] [--depth 8|32] FILE W H OUT.png\n"
               "       vimage-tool load FILE\n"
               "       vimage-tool decode FILE OUT.pam\n");
  return 2;
}

bool parse_int(const char* s, long lo, long hi, int& out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (!*s || *end || v < lo || v > hi) return false;
  out = int(v);
  return true;
}

// Reads the file through the image holder; false with a message.
bool load(const char* path, vImageHolder& holder) {
  if (holder.read_file(path)) return true;
  std::fprintf(stderr, "vimage-tool: %s: cannot read the picture\n", path);
  return false;
}

// Writes the bytes to out (a file by the file rule, or a device or pipe
// such as /dev/null in place); false with the reason on standard error.
bool write_out(const char* out, const void* data, size_t size) {
  struct Span {
    const void* data;
    size_t size;
  } span{data, size};
  auto fill = [](void* c, int fd) {
    const Span* s = static_cast<const Span*>(c);
    return base_write_all(fd, s->data, s->size);
  };
  const int r = base_write_output_with(out, BASE_MODE_KEEP, fill, &span);
  if (r == BASE_WRITE_OK) return true;
  std::fprintf(stderr, "vimage-tool: %s: cannot write: %s\n", out, base_write_result_text(r));
  return false;
}

int load_command(int argc, char** argv) {
  if (argc != 3) return usage();
  vImageHolder holder;
  if (!load(argv[2], holder)) return 1;
  const vGeneric& g = *holder.generic();
  const int cls = g.is_animated() ? g.anim()->doc.transparency() : g.image()->transparency();
  std::printf("%d %d %d %d %d\n", g.file_type(), holder.width(), holder.height(), g.is_animated() ? 1 : 0,
              cls);
  return 0;
}

int decode_command(int argc, char** argv) {
  if (argc != 4) return usage();
  vImageHolder holder;
  if (!load(argv[2], holder)) return 1;
  vGeneric& g = *holder.generic();
  if (!g.freeze_animation() || !g.image()) {
    std::fprintf(stderr, "vimage-tool: %s: cannot freeze the animation\n", argv[2]);
    return 1;
  }
  const vImage& image = *g.image();
  const dImagePtr<dDirectImage> picture(image.to_direct_image());
  if (!picture) {
    std::fprintf(stderr, "vimage-tool: %s: no memory for the picture\n", argv[2]);
    return 1;
  }
  const int w = image.canvas_width(), h = image.canvas_height();
  const std::string head = "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) +
                           "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  std::string pam = head;
  pam.resize(head.size() + size_t(w) * size_t(h) * 4, '\0');
  uint8_t* px = reinterpret_cast<uint8_t*>(pam.data() + head.size());
  for (int y = 0; y < picture->height; ++y)
    for (int x = 0; x < picture->width; ++x) {
      const int cx = x + image.offset_x(), cy = y + image.offset_y();
      if (cx < 0 || cy < 0 || cx >= w || cy >= h) continue;
      const ARGB& c = picture->at(x, y);
      uint8_t* o = px + (size_t(cy) * size_t(w) + size_t(cx)) * 4;
      o[0] = c.red, o[1] = c.green, o[2] = c.blue, o[3] = c.alpha;
    }
  return write_out(argv[3], pam.data(), pam.size()) ? 0 : 1;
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
    } else if (opt == "--depth" && value && parse_int(value, 8, 32, depth) && (depth == 8 || depth == 32)) {
      ++i;
    } else if (opt == "--at" && value && std::sscanf(value, "%d,%d", &at_x, &at_y) == 2) {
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

  vImageHolder image;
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
  if (!encoded) {
    std::fprintf(stderr, "vimage-tool: %s: cannot write\n", out);
    return 1;
  }
  return write_out(out, png.constData(), size_t(png.size())) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int app_argc = 1;
  QGuiApplication app(app_argc, argv);
  if (std::strcmp(argv[1], "draw") == 0) return draw(argc, argv);
  if (std::strcmp(argv[1], "load") == 0) return load_command(argc, argv);
  if (std::strcmp(argv[1], "decode") == 0) return decode_command(argc, argv);
  return usage();
}
