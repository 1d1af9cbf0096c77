// photo_loaders.cpp: the photo builder's metafile reader, picture probe and
// size fitting.
#include "photo_image.h"

#include <unistd.h>

#include <cstdio>

#include "base_file.h"
#include "dimagefile.h"
#include "dimageop.h"
#include "mif.h"
#include "utilities.h"
#include "vwmf.h"

namespace {

// Size given for a picture whose file cannot be read or decoded.
constexpr int fallback_width = 96;
constexpr int fallback_height = 72;

// Lowercases only the ASCII letters of the extension, so ".PCD" and ".Wmf" match the comparisons
// in ReadImageFileInfo.
std::string lower_extension(const std::string& path) {
  std::string s = GetExtensionOfPath(path);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Decodes the first picture of a MIF container into png; false when the
// file cannot be opened, holds no picture or the picture does not decode.
bool decode_mif(const std::string& path, dPNGImageFile& png) {
  int fd = -1;
  if (base_open_read(path.c_str(), &fd) != BASE_READ_OK) return false;
  // On success the stream takes over the descriptor and fclose releases both; on failure the
  // descriptor is still open and must be closed here.
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    return false;
  }
  vBuffer buffer{};
  // The png decoder runs only when read_mif_image succeeded, and only a positive result from
  // png.read counts as success.
  bool ok = read_mif_image(buffer, f, 0) && png.read(buffer.data, size_t(buffer.size)) > 0;
  membuf_release(buffer);
  std::fclose(f);
  return ok;
}

}  // namespace

void FitSizeKeepAspect(int source_width, int source_height, int box_width, int box_height, bool fit_always,
                       int* width, int* height) {
  int64_t w = 0, h = 0;
  // The operands are widened to 64 bits so that products such as bh * sw cannot overflow int
  // before the division.
  const int64_t sw = source_width, sh = source_height, bw = box_width, bh = box_height;
  if (sw <= 0 || sh <= 0) {
    w = h = 0;
  } else if (!fit_always && sw <= bw && sh <= bh) {
    w = sw;
    h = sh;
  } else if (double(sw) / double(sh) <= double(bw) / double(bh)) {
    w = bh * sw / sh;
    h = bh;
  } else {
    w = bw;
    h = bw * sh / sw;
  }
  if (width) *width = int(w);
  if (height) *height = int(h);
}

dDirectImage* LoadMetafileImage(const std::string& path, int width, int height, bool fit_always,
                                ProgressReporter* progress) {
  if (progress) {
    // No callback here: the title and one report at 0 percent.
    progress->begin_read(path);
    progress->show(0, 0);
  }
  vWmf wmf;
  if (!wmf.read_file(path)) return nullptr;
  vWmfSize size{wmf.width, wmf.height};
  // With a zero width or height the metafile is rendered at its own size.
  if (width != 0 && height != 0)
    FitSizeKeepAspect(wmf.width, wmf.height, width, height, fit_always, &size.width, &size.height);
  return wmf.create_image(&size);
}

int ReadImageFileInfo(dImageInfo& info, const std::string& path) {
  const int result = dImageFile::read_imageinfo(info, path.c_str());
  // The generic reader's success wins; the special formats are tried only after it fails.
  if (result == 0) return 0;
  if (dFPXImageFile::is_flashpix_file(path.c_str())) return dFPXImageFile::read_imageinfo(info, path.c_str());
  const std::string ext = lower_extension(path);
  if (ext == ".pcd") return dPCDImageFile::read_imageinfo(info, path.c_str());
  if (ext == ".mif") {
    info.type = IMAGE_TYPE_MIF;
    dPNGImageFile png;
    // A MIF file that does not decode is still reported as success, with the 96 x 72 fallback
    // size.
    if (decode_mif(path, png)) {
      info.width = png.image ? png.image->width : 0;
      info.height = png.image ? png.image->height : 0;
    } else {
      info.width = fallback_width;
      info.height = fallback_height;
    }
    return 0;
  }
  if (ext == ".wmf" || ext == ".emf") {
    info.type = IMAGE_TYPE_METAFILE;
    vWmf wmf;
    if (wmf.read_file(path)) {
      info.width = wmf.width;
      info.height = wmf.height;
    } else {
      info.width = fallback_width;
      info.height = fallback_height;
    }
    return 0;
  }
  // Any other extension returns the generic reader's failure code.
  return result;
}
