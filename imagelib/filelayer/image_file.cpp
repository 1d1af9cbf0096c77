// Readers, loaders and writers of the image file layer.
//
// Every reader follows one pattern: set up progress on the codec file object
// (title to the frame, abort flag cleared, callback attached), set the mode
// field, read, and take the picture over as a direct image (promoting a
// palette picture). The file object is destroyed before the reader returns.
// The loaders choose the reader by type code, report the end of the read
// (1810) and then turn and fit the picture.
#include "image_file.h"

#include "base_file.h"
#include "dimagefile.h"
#include "dimageop.h"
#include "mif.h"
#include "utilities.h"
#include "replace_file.h"
#include "vflatten.h"
#include "vwmf.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int read_mode = 2;  // mode field of the codec file objects before a read
constexpr int info_fallback_side = 128;

std::string lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string extension_of(const std::string& path) { return lower_ascii(GetExtensionOfPath(path)); }

// Attaches the frame's progress to a codec object and clears its abort flag.
void set_up_progress(dMonitorBase& object, const std::string& path, ProgressReporter* progress) {
  if (!progress) return;
  progress->begin_read(path);
  const dMonitorArg arg = progress->monitor_arg();
  object.set_monitor_arg(&arg);
}

// The picture of a successful read as a new direct image owned by the caller.
// A palette picture is promoted (it stays with the file object); a direct one
// is taken over when the file object owns it, copied otherwise.
dDirectImage* take_picture(dImageFile& file) {
  if (!file.image) return nullptr;
  if (file.image->color_class() != 1) return dPromoteImage(file.image);
  dDirectImage* direct = static_cast<dDirectImage*>(file.image);
  if (file.owned) {
    file.owned = false;
    file.image = nullptr;
    return direct;
  }
  return dCreateDirectImage(direct);
}

// Reads path with a plain file object of type File.
template <class File>
dDirectImage* read_plain(const std::string& path, ProgressReporter* progress, bool set_mode) {
  File file;
  set_up_progress(file, path, progress);
  if (set_mode) file.mode = read_mode;
  if (file.read(path.c_str()) <= 0) return nullptr;
  return take_picture(file);
}

// Decodes the PNG stream of image 0 of the MIF container at path with png.
// The decode result, or 0 when the container cannot be opened or holds no
// such image. The container's buffer and file are released on every path.
int read_mif_png(const std::string& path, dPNGImageFile& png) {
  int fd = -1;
  if (base_open_read(path.c_str(), &fd) != BASE_READ_OK) return 0;
  FILE* f = fdopen(fd, "rb");
  if (!f) {
    close(fd);
    return 0;
  }
  vBuffer buffer{};
  int result = 0;
  if (read_mif_image(buffer, f, 0)) result = png.read(buffer.data, size_t(buffer.size));
  membuf_release(buffer);
  fclose(f);
  return result;
}

// Sets image on file, lets configure adjust the file's settings and writes
// the file into out. The write result; 0 when the image is refused or the
// bytes cannot be gathered.
template <class File, class Configure>
int encode_to_string(File& file, const dDirectImage* image, std::string& out, Configure configure) {
  char* data = nullptr;
  size_t size = 0;
  FILE* mem = open_memstream(&data, &size);
  if (!mem) return 0;
  int result = file.set_image(image, true);
  if (result == 0) {
    configure(file);
    result = file.write(mem);
  } else {
    result = 0;
  }
  if (fclose(mem) != 0 && result > 0) result = 0;
  if (result > 0) out.assign(data, size);
  free(data);
  return result;
}

// Encodes image with the layer's JPEG settings into out; the write result.
int encode_jpeg(const dDirectImage* image, std::string& out) {
  dJPGImageFile jpeg;
  return encode_to_string(jpeg, image, out, [](dJPGImageFile& file) {
    file.set_sample_factor(2, 2);
    file.set_quality_shift(10);
  });
}

int encode_bmp24(const dDirectImage* image, std::string& out) {
  dBMPImageFile bmp;
  return encode_to_string(bmp, image, out, [](dBMPImageFile& file) { file.set_bit_count(24); });
}

// Encodes with encode and writes the bytes through a temporary file renamed
// over path. Gives the encoder's result, 0 when the file was not written.
template <class Encode>
int write_image_file(const std::string& path, const dDirectImage* image, Encode encode) {
  if (!image || image->empty()) return 0;
  std::string bytes;
  const int result = encode(image, bytes);
  if (result <= 0) return result;
  if (!ReplaceFileContents(path, bytes)) return 0;
  return result;
}

using reader_fn = dDirectImage* (*)(const std::string&, int, int, ProgressReporter*);

reader_fn reader_for(int type_code) {
  switch (type_code) {
    case IMAGE_TYPE_DCS:
      return &ReadDcsImage;
    case IMAGE_TYPE_BMP:
      return &ReadBmpImage;
    case IMAGE_TYPE_GIF:
      return &ReadGifImage;
    case IMAGE_TYPE_JPEG:
      return &ReadJpegImage;
    case IMAGE_TYPE_TIFF:
      return &ReadTiffImage;
    case IMAGE_TYPE_FLASHPIX:
      return &ReadFlashPixImage;
    case IMAGE_TYPE_PHOTOCD:
      return &ReadPhotoCdImage;
    case IMAGE_TYPE_PNG:
      return &ReadPngImage;
    case IMAGE_TYPE_FTR:
      return &ReadFtrImage;
    case IMAGE_TYPE_METAFILE:
      return &ReadMetafileImage;
    case IMAGE_TYPE_MIF:
      return &ReadMifImage;
    default:
      return nullptr;
  }
}

// Reads path for a box of box_width x box_height (sides swapped for quarter
// turns 1 and 3), reports the end of the read, and turns the picture when a
// box is given. Null when the file cannot be read or turned.
dDirectImage* load_turned(const std::string& path, int box_width, int box_height, bool fit_always,
                          int rotation, ProgressReporter* progress, MetafileReader metafile_reader) {
  const bool swap = rotation == 1 || rotation == 3;
  const int width = swap ? box_height : box_width, height = swap ? box_width : box_height;
  const int type = GetImageTypeCode(path);
  dDirectImage* image = nullptr;
  if (type == IMAGE_TYPE_METAFILE && metafile_reader)
    image = metafile_reader(path, width, height, fit_always, progress);
  else if (reader_fn reader = reader_for(type))
    image = reader(path, width, height, progress);
  if (progress) progress->read_done();
  // Everything the programs make of a loaded picture is opaque: it is
  // shown as it looks over white, whatever colour lies under its
  // transparent pixels.
  if (image) v_flatten_on_white(*image);
  if (!image || box_width <= 0 || box_height <= 0) return image;
  if (rotation != 0) {
    const dImagePtr<dDirectImage> upright(image);
    image = dRotate90Image(upright.get(), rotation);
  }
  return image;
}

}  // namespace

int GetImageTypeCode(const std::string& path) {
  const int type = dImageFile::read_filetype(path.c_str());
  if (type != IMAGE_TYPE_NONE) return type;
  if (dFPXImageFile::is_flashpix_file(path.c_str())) return IMAGE_TYPE_FLASHPIX;
  const std::string ext = extension_of(path);
  if (ext == ".pcd") {
    dImageInfo info;
    return dPCDImageFile::read_imageinfo(info, path.c_str()) == 0 ? IMAGE_TYPE_PHOTOCD : IMAGE_TYPE_NONE;
  }
  if (ext == ".mif") return IMAGE_TYPE_MIF;
  if (ext == ".wmf" || ext == ".emf") return IMAGE_TYPE_METAFILE;
  return IMAGE_TYPE_NONE;
}

int ReadImageInfo(dImageInfo& info, const std::string& path) {
  const int result = dImageFile::read_imageinfo(info, path.c_str());
  if (result == 0) return 0;
  if (dFPXImageFile::is_flashpix_file(path.c_str())) return dFPXImageFile::read_imageinfo(info, path.c_str());
  const std::string ext = extension_of(path);
  if (ext == ".pcd") return dPCDImageFile::read_imageinfo(info, path.c_str());
  if (ext == ".mif") {
    // The size of the PNG image inside; 128 x 128 when there is none.
    info.type = IMAGE_TYPE_MIF;
    info.width = info.height = info_fallback_side;
    dPNGImageFile png;
    if (read_mif_png(path, png) > 0 && png.image) {
      info.width = png.image->width;
      info.height = png.image->height;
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
      info.width = info.height = info_fallback_side;
    }
    return 0;
  }
  if (ext == ".jpg") {
    info.type = IMAGE_TYPE_JPEG;
    dJPGImageFile::read_imageinfo(info, path.c_str());
    return 0;
  }
  if (ext == ".bmp") {
    info.type = IMAGE_TYPE_BMP;
    dBMPImageFile::read_imageinfo(info, path.c_str());
    return 0;
  }
  return result;
}

dDirectImage* ReadDcsImage(const std::string& path, int, int, ProgressReporter* progress) {
  dDCSImageFile dcs;
  if (dcs.read_info(path.c_str(), 0) < 0) return nullptr;
  // The first page that reads as a picture, laid onto opaque white.
  for (int page = 0; page < dcs.page_count; ++page) {
    dDCSImageFile reader;
    set_up_progress(reader, path, progress);
    if (reader.read_info(path.c_str(), page) < 0) continue;
    reader.mode = read_mode;
    if (reader.read(path.c_str()) <= 0) continue;
    dImagePtr<dDirectImage> picture(take_picture(reader));
    if (!picture) return nullptr;
    v_flatten_on_white(*picture);
    return picture.release();
  }
  return nullptr;
}

dDirectImage* ReadBmpImage(const std::string& path, int, int, ProgressReporter* progress) {
  return read_plain<dBMPImageFile>(path, progress, true);
}

dDirectImage* ReadGifImage(const std::string& path, int, int, ProgressReporter* progress) {
  return read_plain<dGifImageFile>(path, progress, true);
}

dDirectImage* ReadTiffImage(const std::string& path, int, int, ProgressReporter* progress) {
  return read_plain<dTIFImageFile>(path, progress, true);
}

dDirectImage* ReadPngImage(const std::string& path, int, int, ProgressReporter* progress) {
  return read_plain<dPNGImageFile>(path, progress, true);
}

dDirectImage* ReadFtrImage(const std::string& path, int, int, ProgressReporter* progress) {
  return read_plain<dFTRImageFile>(path, progress, false);
}

dDirectImage* ReadJpegImage(const std::string& path, int box_width, int box_height,
                            ProgressReporter* progress) {
  dImageInfo info;
  dJPGImageFile::read_imageinfo(info, path.c_str());
  const int divisor = JpegDecodeScale(info.width, info.height, box_width, box_height);

  dJPGImageFile jpeg;
  set_up_progress(jpeg, path, progress);
  jpeg.set_dec_scale(divisor);
  jpeg.mode = read_mode;
  if (jpeg.read(path.c_str()) <= 0) return nullptr;
  return take_picture(jpeg);
}

dDirectImage* ReadFlashPixImage(const std::string& path, int box_width, int box_height,
                                ProgressReporter* progress) {
  int full_width = 0, full_height = 0;
  const int levels = dFPXImageFile::get_resolutions(path.c_str(), &full_width, &full_height);
  if (levels <= 0) return nullptr;
  const int level = PickResolutionLevel(full_width, full_height, box_width, box_height, levels - 1, 0);
  // The codec names a level by its size: each level below the top halves
  // both sides.
  const int steps = levels - 1 - level;
  dFPXImageFile fpx;
  set_up_progress(fpx, path, progress);
  fpx.mode = read_mode;
  if (fpx.read(path.c_str(), full_width >> steps, full_height >> steps) <= 0) return nullptr;
  return take_picture(fpx);
}

dDirectImage* ReadPhotoCdImage(const std::string& path, int box_width, int box_height,
                               ProgressReporter* progress) {
  dImageInfo info;
  if (dPCDImageFile::read_imageinfo(info, path.c_str()) != 0) return nullptr;
  const int top = PhotoCdLevelFor(info.width, info.height);
  if (top < 0) return nullptr;
  const int level = PickResolutionLevel(info.width, info.height, box_width, box_height, top, 1);
  dPCDImageFile pcd;
  set_up_progress(pcd, path, progress);
  pcd.mode = read_mode;
  if (pcd.read(path.c_str(), level) <= 0) return nullptr;
  return take_picture(pcd);
}

dDirectImage* ReadMifImage(const std::string& path, int, int, ProgressReporter* progress) {
  dPNGImageFile png;
  set_up_progress(png, path, progress);
  png.mode = read_mode;
  if (read_mif_png(path, png) <= 0) return nullptr;
  return take_picture(png);
}

dDirectImage* ReadMetafileImage(const std::string& path, int, int, ProgressReporter* progress) {
  if (progress) {
    // No callback here: the title and one report at 0 percent.
    progress->begin_read(path);
    progress->show(0, 0);
  }
  vWmf wmf;
  if (!wmf.read_file(path)) return nullptr;
  return wmf.create_image(nullptr);
}

dDirectImage* LoadImageFitted(const std::string& path, int box_width, int box_height, Fit fit, int rotation,
                              ProgressReporter* progress, MetafileReader metafile_reader) {
  dImagePtr<dDirectImage> image(
      load_turned(path, box_width, box_height, fit == Fit::always, rotation, progress, metafile_reader));
  if (!image || box_width <= 0 || box_height <= 0) return image.release();
  if (fit == Fit::when_larger && LiesWithinBox(image->width, image->height, box_width, box_height))
    return image.release();
  return ResizeKeepAspect(image.get(), box_width, box_height, fit, dInterArea);
}

dDirectImage* LoadImageRotated(const std::string& path, int box_width, int box_height, Fit fit, int rotation,
                               ProgressReporter* progress, MetafileReader metafile_reader) {
  return load_turned(path, box_width, box_height, fit == Fit::always, rotation, progress, metafile_reader);
}

dDirectImage* ResizeKeepAspect(const dDirectImage* image, int box_width, int box_height, Fit fit,
                               dInterType interpolation) {
  if (!image || image->empty() || box_width <= 0 || box_height <= 0) return nullptr;
  if (fit == Fit::when_larger && LiesWithinBox(image->width, image->height, box_width, box_height))
    return dCreateDirectImage(image);
  int width = 0, height = 0;
  FitKeepAspect(image->width, image->height, box_width, box_height, &width, &height);
  return dResizeImage(image, width, height, interpolation);
}

int WriteJpegFile(const std::string& path, const dDirectImage* image) {
  return write_image_file(path, image, encode_jpeg);
}

int WriteBmpFile(const std::string& path, const dDirectImage* image) {
  return write_image_file(path, image, encode_bmp24);
}

dDirectImage* ReadBmpForPreview(const std::string& path) {
  return read_plain<dBMPImageFile>(path, nullptr, true);
}

namespace {

// What a codec read's failure means for a rewrite.
JpegRewrite rewrite_failure(int status) {
  switch (status) {
    case dErrTooManyScans:
      return JpegRewrite::too_many_scans;
    case dErrTooLarge:
      return JpegRewrite::too_large;
    case dErrNoMemory:
      return JpegRewrite::no_memory;
    case dErrUnreadable:
      return JpegRewrite::unreadable;
    default:
      return JpegRewrite::not_convertible;
  }
}

JpegRewrite replace_with(const std::string& path, std::string_view bytes) {
  return ReplaceFileContents(path, bytes) ? JpegRewrite::written : JpegRewrite::write_failed;
}

}  // namespace

JpegRewrite ReencodeJpeg(const std::string& path) {
  dImagePtr<dDirectImage> image;
  {
    dJPGImageFile jpeg;
    const int read = jpeg.read(path.c_str());
    if (read <= 0) return rewrite_failure(read);
    image.reset(take_picture(jpeg));
  }
  if (!image) return JpegRewrite::no_memory;
  std::string bytes;
  const int encoded = encode_jpeg(image.get(), bytes);
  if (encoded <= 0) return encoded == dErrNoMemory ? JpegRewrite::no_memory : JpegRewrite::not_convertible;
  return replace_with(path, bytes);
}

JpegRewrite TranscodeJpegBaseline(const std::string& path) {
  // Within the largest file the stamp engine reads.
  constexpr size_t kTranscodeFileCap = size_t(256) << 20;
  base_bytes in{};
  const int read = base_read_file(path.c_str(), 0, kTranscodeFileCap, &in);
  if (read == BASE_READ_TOO_BIG) return JpegRewrite::too_large;
  if (read != BASE_READ_OK) return JpegRewrite::unreadable;
  std::vector<uint8_t> out;
  const int done = dJPGImageFile::transcode_baseline(in.data, in.size, out);
  base_free_bytes(&in);
  if (done != 1) return rewrite_failure(done);
  return replace_with(path, std::string_view(reinterpret_cast<const char*>(out.data()), out.size()));
}

int ConvertToJpeg(const std::string& source_path, const std::string& jpeg_path, ProgressReporter* progress) {
  dImageInfo info;
  int width = 0, height = 0;
  if (ReadImageInfo(info, source_path) == 0) {
    width = info.width;
    height = info.height;
  }
  dImagePtr<dDirectImage> image(LoadImageRotated(source_path, width, height, Fit::always, 0, progress));
  if (!image) return 0;
  return WriteJpegFile(jpeg_path, image.get());
}
