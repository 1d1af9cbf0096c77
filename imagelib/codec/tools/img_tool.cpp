// img-tool: developer tool over the codec layer.
//   img-tool info FILE              type code, width and height (last line)
//   img-tool decode [-scale N] FILE OUT.pam
//                                   decoded picture as RGBA PAM
//   img-tool jpeg [-quality Q] IN OUT.jpg   re-encode any readable file
//   img-tool bmp IN OUT.bmp                 write a 24-bit BMP
// The codec layer alone: the photo builder's colour reductions written as
// page pictures are qtv-tool's quantize and remap.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "base_file.h"
#include "dimagefile.h"
#include "dimageop.h"

namespace {

std::unique_ptr<dImageFile> make_reader(int type) {
  switch (type) {
    case dFileBMP:
      return std::make_unique<dBMPImageFile>();
    case dFileGIF:
      return std::make_unique<dGifImageFile>();
    case dFileJPEG:
      return std::make_unique<dJPGImageFile>();
    case dFileTIFF:
      return std::make_unique<dTIFImageFile>();
    case dFileFPX:
      return std::make_unique<dFPXImageFile>();
    case dFilePCD:
      return std::make_unique<dPCDImageFile>();
    case dFilePNG:
      return std::make_unique<dPNGImageFile>();
    default:
      return nullptr;
  }
}

int usage() {
  std::fprintf(stderr,
               "usage: img-tool info FILE\n"
               "       img-tool decode [-scale N] FILE OUT.pam\n"
               "       img-tool jpeg [-quality Q] IN OUT.jpg\n"
               "       img-tool bmp IN OUT.bmp\n");
  return 2;
}

// Why `out` was not written, from what stands at its name and the errno of
// the failed write.
std::string write_problem(const char* out, int err) {
  struct stat st {};
  if (::lstat(out, &st) == 0) {
    if (S_ISLNK(st.st_mode)) return base_write_result_text(BASE_WRITE_LINK);
    if (!S_ISREG(st.st_mode)) return base_write_result_text(BASE_WRITE_NOT_FILE);
  }
  return std::string("cannot be written: ") + std::strerror(err ? err : EIO);
}

// Reads any file into a direct image; null with a message on failure.
dDirectImage* load(const char* path, int scale) {
  // A file that cannot be opened is told as such, not as a picture problem.
  int fd = -1;
  if (const int opened = base_open_read(path, &fd); opened != BASE_READ_OK) {
    std::fprintf(stderr, "img-tool: %s: %s\n", path,
                 opened == BASE_READ_NOT_FILE
                     ? "is not a file that can be read"
                     : (std::string("cannot be read: ") + std::strerror(errno)).c_str());
    return nullptr;
  }
  ::close(fd);
  int type = dImageFile::read_filetype(path);
  auto file = make_reader(type);
  if (!file) {
    std::fprintf(stderr, "img-tool: %s: not a readable image (type %d)\n", path, type);
    return nullptr;
  }
  if (type == dFileJPEG) static_cast<dJPGImageFile*>(file.get())->set_dec_scale(scale);
  int r = file->read(path);
  if (r <= 0) {
    std::fprintf(stderr, "img-tool: %s: the picture cannot be decoded (%d: %s)\n", path, r, dStatusText(r));
    return nullptr;
  }
  if (file->image->color_class() == 1) {
    auto* img = static_cast<dDirectImage*>(file->image);
    file->image = nullptr;
    file->owned = false;
    return img;
  }
  dDirectImage* img = dPromoteImage(file->image);
  if (!img) std::fprintf(stderr, "img-tool: %s: no memory for the picture\n", path);
  return img;
}

// Writes the picture as RGBA PAM: the header, then each row as it is
// converted (never the whole file in memory). OUT may be /dev/null or a
// pipe. 0, or 1 with the reason on standard error.
int write_pam(const dDirectImage& img, const char* out) {
  struct Ctx {
    const dDirectImage& img;
  } ctx{img};
  auto fill = [](void* c, int fd) -> bool {
    const dDirectImage& im = static_cast<Ctx*>(c)->img;
    const std::string head = "P7\nWIDTH " + std::to_string(im.width) + "\nHEIGHT " +
                             std::to_string(im.height) +
                             "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    if (!base_write_all(fd, head.data(), head.size())) return false;
    std::vector<uint8_t> row(size_t(im.width) * 4);
    for (int y = 0; y < im.height; ++y) {
      const ARGB* p = im.pixels(y);
      for (int x = 0; x < im.width; ++x) {
        row[4 * size_t(x)] = p[x].red;
        row[4 * size_t(x) + 1] = p[x].green;
        row[4 * size_t(x) + 2] = p[x].blue;
        row[4 * size_t(x) + 3] = p[x].alpha;
      }
      if (!base_write_all(fd, row.data(), row.size())) return false;
    }
    return true;
  };
  const int r = base_write_output_with(out, BASE_MODE_KEEP, fill, &ctx);
  if (r != BASE_WRITE_OK) {
    std::fprintf(stderr, "img-tool: %s: %s (%s)\n", out, base_write_result_text(r), std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  std::string cmd = argv[1];
  int scale = 1, quality = 90;
  int i = 2;
  while (i + 1 < argc && argv[i][0] == '-') {
    if (!std::strcmp(argv[i], "-scale"))
      scale = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "-quality"))
      quality = std::atoi(argv[i + 1]);
    else
      return usage();
    i += 2;
  }
  if (cmd == "info" && i + 1 == argc) {
    dImageInfo info;
    int st = dImageFile::read_imageinfo(info, argv[i]);
    if (st != 0) {
      std::printf("%d\n", dImageFile::read_filetype(argv[i]));
      std::fprintf(stderr, "img-tool: %s: no information (%d)\n", argv[i], st);
      return 1;
    }
    std::printf("kind %d depth %d resolution %.2f x %.2f pages %d\n", info.kind, info.bit_depth,
                info.x_resolution, info.y_resolution, info.page_count);
    std::printf("%d %d %d\n", info.type, info.width, info.height);
    return 0;
  }
  if (cmd == "decode" && i + 2 == argc) {
    dDirectImage* img = load(argv[i], scale);
    if (!img) return 1;
    int r = write_pam(*img, argv[i + 1]);
    dDestroyImage(img);
    return r;
  }
  if ((cmd == "jpeg" || cmd == "bmp") && i + 2 == argc) {
    dDirectImage* img = load(argv[i], 1);
    if (!img) return 1;
    std::unique_ptr<dImageFile> w;
    if (cmd == "jpeg") {
      auto* j = new dJPGImageFile;
      j->set_quality(quality);
      w.reset(j);
    } else {
      auto* b = new dBMPImageFile;
      b->set_bit_count(24);
      w.reset(b);
    }
    w->set_image(img, true);
    errno = 0;
    int r = w->write(argv[i + 1]);
    const int err = errno;
    dDestroyImage(img);
    if (r <= 0) {
      std::fprintf(stderr, "img-tool: %s: %s (%d)\n", argv[i + 1], write_problem(argv[i + 1], err).c_str(),
                   r);
      return 1;
    }
    return 0;
  }
  return usage();
}
