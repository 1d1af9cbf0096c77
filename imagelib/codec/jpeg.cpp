// JPEG over libjpeg-turbo: reading with decode scale, CMYK and YCCK to RGB,
// metadata; writing baseline with the standard Huffman tables. Every decode
// keeps to the bounds of base_jpeg.h: the scans are counted before libjpeg
// sees the file, the frame's blocks are weighed against the file's size
// once the header is read, both before any block is decoded.
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <cstdio>
#include <jpeglib.h>

#include "dimagefile.h"
#include "base_file.h"
#include "base_jpeg.h"
#include "exif.h"

namespace {

// Decodes and encodes JPEG through libjpeg in memory. ErrMgr turns every fatal libjpeg error into
// a longjmp back to the setjmp that each entry point sets up before its first libjpeg call. Each
// of those handlers destroys the codec structures and frees what was allocated so far. ProgMgr
// relays libjpeg's pass counters to the monitor, and an abort leaves through the same jump.
// bound_scans runs before libjpeg sees the bytes, and bound_blocks runs once the header is read.
// fill_info copies the header, quantisation tables, JFIF and EXIF into a dImageInfo. read decodes
// pixels, encode writes a picture, and transcode_baseline rewrites the coefficients as one
// sequential scan.
struct ErrMgr {
  jpeg_error_mgr pub;
  std::jmp_buf jb;
};

// Never returns. It jumps to the jmp_buf that the running entry point has set, so that buffer must
// be set before any libjpeg call that can fail.
[[noreturn]] void on_error(j_common_ptr c) {
  ErrMgr* e = reinterpret_cast<ErrMgr*>(c->err);
  std::longjmp(e->jb, 1);
}
// Warnings and messages are suppressed; only fatal errors, through on_error, change the outcome.
void on_message(j_common_ptr) {}

struct ProgMgr {
  jpeg_progress_mgr pub;
  const dMonitorBase* mon;
  ErrMgr* err;
  bool aborted;
  long last;
};

void on_progress(j_common_ptr c) {
  ProgMgr* p = reinterpret_cast<ProgMgr*>(c->progress);
  // A pass_limit of 0 would divide by zero below, and a total of 0 gives nothing to report.
  if (p->pub.pass_limit <= 0 || p->pub.total_passes <= 0) return;
  long total = long(p->pub.total_passes) * 1000;
  // Each pass weighs 1000. For example, with 3 passes, 1 completed and 50 of 200 units done in the
  // current one, done is 1250 of 3000.
  long done = long(p->pub.completed_passes) * 1000 + long(p->pub.pass_counter * 1000 / p->pub.pass_limit);
  // Unchanged values are not reported again.
  if (done == p->last) return;
  p->last = done;
  if (!p->mon->report_progress(done, total)) {
    p->aborted = true;
    // aborted is set before the jump, so read's handler can tell an abort (dErrAborted) from a
    // decode error.
    std::longjmp(p->err->jb, 1);
  }
}

// The scan bound on the n bytes at d, before libjpeg is started (the walk
// meets the scans as libjpeg's marker reader does): 0 or dErrTooManyScans.
int bound_scans(const uint8_t* d, size_t n) {
  return base_jpeg_check_scans(d, n) == BASE_JPEG_WITHIN ? 0 : dErrTooManyScans;
}

// The block bound once the header is read (libjpeg has laid out the
// components): 0 or dErrTooLarge. The blocks are counted as libjpeg keeps
// them, each component padded to whole MCUs.
int bound_blocks(const jpeg_decompress_struct& ci, size_t n) {
  uint64_t blocks = 0;
  for (int c = 0; c < ci.num_components; ++c) {
    const jpeg_component_info& comp = ci.comp_info[c];
    const uint64_t h = comp.h_samp_factor > 0 ? uint64_t(comp.h_samp_factor) : 1;
    const uint64_t v = comp.v_samp_factor > 0 ? uint64_t(comp.v_samp_factor) : 1;
    // Each component is padded to whole MCUs. For example, 5 x 3 blocks with factors 2 x 2 count
    // as 6 x 4 = 24 blocks.
    blocks += (uint64_t(comp.width_in_blocks) + h - 1) / h * h *
              ((uint64_t(comp.height_in_blocks) + v - 1) / v * v);
  }
  return base_jpeg_check_blocks(blocks, n) == BASE_JPEG_WITHIN ? 0 : dErrTooLarge;
}

void fill_info(jpeg_decompress_struct& ci, dImageInfo& info) {
  info = dImageInfo{};
  info.type = dFileJPEG;
  info.kind = dInfoJPEG;
  info.width = int(ci.image_width);
  info.height = int(ci.image_height);
  info.canvas_width = info.width;
  info.canvas_height = info.height;
  // The depth counts 8 bits per component.
  info.bit_depth = 8 * ci.num_components;
  info.page_count = 1;
  switch (ci.jpeg_color_space) {
    case JCS_GRAYSCALE:
      info.jpeg.mode = 1;
      break;
    case JCS_RGB:
      info.jpeg.mode = 2;
      break;
    case JCS_CMYK:
      info.jpeg.mode = 4;
      break;
    case JCS_YCCK:
      info.jpeg.mode = 5;
      break;
    default:
      // Any colour space other than the four named above, YCbCr included, is recorded as mode 3.
      info.jpeg.mode = 3;
      break;
  }
  if (ci.num_components > 0) {
    info.jpeg.h_sampling = ci.comp_info[0].h_samp_factor;
    info.jpeg.v_sampling = ci.comp_info[0].v_samp_factor;
  }
  info.jpeg.flag = (ci.progressive_mode ? 1 : 0) | (ci.arith_code ? 2 : 0);
  // Resolution comes only from a JFIF density. Unit 1 is stored as is, and unit 2, per centimetre,
  // is multiplied by 2.54.
  if (ci.saw_JFIF_marker && ci.X_density > 0 && ci.Y_density > 0) {
    if (ci.density_unit == 1) {
      info.x_resolution = ci.X_density;
      info.y_resolution = ci.Y_density;
    } else if (ci.density_unit == 2) {
      info.x_resolution = ci.X_density * 2.54;
      info.y_resolution = ci.Y_density * 2.54;
    }
  }
  // Only tables 0 and 1 are copied, and only those that exist.
  dQTable* tabs[2] = {&info.jpeg.yq, &info.jpeg.cq};
  for (int t = 0; t < 2; ++t) {
    if (!ci.quant_tbl_ptrs[t]) continue;
    tabs[t]->present = true;
    for (int i = 0; i < 64; ++i) tabs[t]->values[i] = ci.quant_tbl_ptrs[t]->quantval[i];
  }
  for (jpeg_saved_marker_ptr m = ci.marker_list; m; m = m->next) {
    // Only the first JFIF APP0 is kept.
    if (m->marker == JPEG_APP0 && m->data_length >= 5 && std::memcmp(m->data, "JFIF\0", 5) == 0 &&
        info.jpeg.bytes.empty()) {
      info.jpeg.bytes.assign(m->data, m->data + m->data_length);
    } else if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0 &&
               !info.jpeg.has_exif) {
      // The 6-byte "Exif" prefix is skipped. has_exif is set only when parsing succeeds, so a
      // later APP1 can still be tried after a bad one.
      if (dParseExifBlock(m->data + 6, m->data_length - 6, info.jpeg.tiff, info.jpeg.exif))
        info.jpeg.has_tiff = info.jpeg.has_exif = true;
    }
  }
}

// Header-only pass. 0 or a code.
int header_info(const uint8_t* d, size_t n, dImageInfo& info) {
  if (!d || n < 4) return dErrFormat;
  jpeg_decompress_struct ci;
  ErrMgr err;
  ci.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = on_error;
  err.pub.output_message = on_message;
  // On any libjpeg error the half-built decoder is destroyed, and the caller gets dErrFormat.
  if (setjmp(err.jb)) {
    jpeg_destroy_decompress(&ci);
    return dErrFormat;
  }
  jpeg_create_decompress(&ci);
  jpeg_mem_src(&ci, d, (unsigned long)n);
  jpeg_save_markers(&ci, JPEG_APP0, 0xFFFF);
  jpeg_save_markers(&ci, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&ci, TRUE);
  fill_info(ci, info);
  jpeg_destroy_decompress(&ci);
  // The size is checked here with the default limit only.
  return dCheckDimension(info.width, info.height) == 0 ? 0 : dErrFormat;
}

}  // namespace

int dJPGImageFile::read_imageinfo(dImageInfo& info, const uint8_t* data, size_t size) {
  return header_info(data, size, info);
}

int dJPGImageFile::read_imageinfo(dImageInfo& info, const char* path) {
  // The frame header usually lies in the first bytes; the whole file is
  // read only when it does not.
  constexpr size_t kHead = 256 * 1024;
  // One byte past kHead is read so the code can tell whether the file goes on beyond the head.
  std::vector<uint8_t> head(kHead + 1);
  size_t n = 0;
  if (!path || base_read_head(path, 0, head.data(), head.size(), &n) != BASE_READ_OK) return dErrUnreadable;
  const bool more = n > kHead;
  if (more) n = kHead;
  dImageInfo probe;
  int st = header_info(head.data(), n, probe);
  // A header found in the head is final. A file that fits in the head and fails has nothing more
  // to offer. Only a longer file is read whole and tried again, for a frame header that lies
  // beyond the first 256 KiB.
  if (st == 0 || !more) {
    if (st == 0) info = probe;
    return st;
  }
  std::vector<uint8_t> bytes;
  if (!dReadWholeFile(path, bytes)) return dErrUnreadable;
  return header_info(bytes.data(), bytes.size(), info);
}

int dJPGImageFile::read(const uint8_t* d, size_t n) {
  release_image();
  info_ = dImageInfo{};
  if (!d || n < 4) return status = dErrFormat;
  const int bound = bound_scans(d, n);
  // The scan count is bounded before libjpeg sees the file.
  if (bound != 0) return status = bound;
  jpeg_decompress_struct ci;
  ErrMgr err;
  ProgMgr prog{};
  // These are changed after setjmp and read in the handler, so they must be volatile to keep their
  // values after longjmp.
  dDirectImage* volatile img = nullptr;
  uint8_t* volatile cmyk_row = nullptr;
  // Plain libjpeg errors leave fail as dErrFormat. The checks below set their own code before
  // jumping.
  volatile int fail = dErrFormat;
  ci.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = on_error;
  err.pub.output_message = on_message;
  if (setjmp(err.jb)) {
    jpeg_destroy_decompress(&ci);
    delete img;
    std::free(cmyk_row);
    return status = prog.aborted ? dErrAborted : fail;
  }
  jpeg_create_decompress(&ci);
  jpeg_mem_src(&ci, d, (unsigned long)n);
  jpeg_save_markers(&ci, JPEG_APP0, 0xFFFF);
  jpeg_save_markers(&ci, JPEG_APP0 + 1, 0xFFFF);
  // The progress hook is installed only with a monitor, so prog.mon is never read while it is
  // null.
  if (has_monitor()) {
    prog.pub.progress_monitor = on_progress;
    prog.mon = this;
    prog.err = &err;
    prog.last = -1;
    ci.progress = &prog.pub;
  }
  jpeg_read_header(&ci, TRUE);
  fill_info(ci, info_);
  // The size and the block count are checked before jpeg_start_decompress, so no block has been
  // decoded when a file is refused.
  int st = check_dimension(ci.image_width, ci.image_height);
  if (st == 0) st = bound_blocks(ci, n);
  if (st != 0) {
    fail = st;
    std::longjmp(err.jb, 1);
  }
  const bool cmyk = ci.jpeg_color_space == JCS_CMYK || ci.jpeg_color_space == JCS_YCCK;
  // CMYK and YCCK are decoded as CMYK into a spare row and converted below. Every other space is
  // decoded as BGRA straight into the image lines, which match the ARGB layout.
  ci.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  ci.scale_num = 1;
  ci.scale_denom = unsigned(dec_scale_);
  jpeg_start_decompress(&ci);
  img = new (std::nothrow) dDirectImage;
  if (!img) {
    fail = dErrNoMemory;
    std::longjmp(err.jb, 1);
  }
  // The output size already reflects dec_scale_, so the image gets the scaled dimensions.
  st = img->set_dimension(int(ci.output_width), int(ci.output_height), 0);
  if (st != 0) {
    fail = st;
    std::longjmp(err.jb, 1);
  }
  if (cmyk) {
    cmyk_row = static_cast<uint8_t*>(std::malloc(size_t(ci.output_width) * 4));
    if (!cmyk_row) {
      fail = dErrNoMemory;
      std::longjmp(err.jb, 1);
    }
  }
  while (ci.output_scanline < ci.output_height) {
    int y = int(ci.output_scanline);
    JSAMPROW row = cmyk ? cmyk_row : img->line(y);
    jpeg_read_scanlines(&ci, &row, 1);
    if (cmyk) {
      // As djpeg turns CMYK into RGB: each colour scaled by K, rounded.
      ARGB* out = img->pixels(y);
      for (JDIMENSION x = 0; x < ci.output_width; ++x) {
        const uint8_t* p = cmyk_row + 4 * x;
        unsigned k = p[3];
        // The channel is multiplied by K / 255 and rounded to the nearest value. For example, 200
        // with K = 128 gives (51200 + 255) / 510 = 100.
        out[x].red = uint8_t((2 * p[0] * k + 255) / 510);
        out[x].green = uint8_t((2 * p[1] * k + 255) / 510);
        out[x].blue = uint8_t((2 * p[2] * k + 255) / 510);
        out[x].alpha = 255;
      }
    }
  }
  jpeg_finish_decompress(&ci);
  jpeg_destroy_decompress(&ci);
  std::free(cmyk_row);
  report_progress(1, 1, 1);
  // The image is handed over with take; the handler's delete is not reached after this point.
  take(img);
  return status = 1;
}

int dJPGImageFile::encode(const dImage& src, std::vector<uint8_t>& out) {
  const bool pseudo = src.color_class() == 2;
  const dColormap* map = pseudo ? &static_cast<const dPseudoImage&>(src).colormap() : nullptr;
  // Grey pictures (a grey map, or every pixel with red = green = blue) are
  // written with one component.
  bool grey = true;
  if (pseudo) {
    // A pseudo image with an empty map is refused here, because the index lookup below falls back
    // to entry 0.
    if (map->empty()) return dErrNoColormap;
    for (int i = 0; i < map->count() && grey; ++i)
      grey = (*map)[i].red == (*map)[i].green && (*map)[i].green == (*map)[i].blue;
  } else {
    for (int y = 0; y < src.height && grey; ++y) {
      const uint8_t* p = src.line(y);
      for (int x = 0; x < src.width; ++x, p += 4)
        if (p[0] != p[1] || p[1] != p[2]) {
          grey = false;
          break;
        }
    }
  }
  int hs = h_samp_, vs = v_samp_;
  // A factor outside 1..4 sets both factors to 2.
  if (hs < 1 || hs > 4 || vs < 1 || vs > 4) hs = vs = 2;

  jpeg_compress_struct ci;
  ErrMgr err;
  // Kept on the heap: libjpeg writes the buffer pointer and size into it.
  struct MemOut {
    unsigned char* buf = nullptr;
    unsigned long size = 0;
  };
  MemOut* volatile mo = new (std::nothrow) MemOut;
  if (!mo) return dErrNoMemory;
  uint8_t* volatile row = nullptr;
  ci.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = on_error;
  err.pub.output_message = on_message;
  if (setjmp(err.jb)) {
    jpeg_destroy_compress(&ci);
    std::free(mo->buf);
    delete mo;
    std::free(row);
    return dErrWrite;
  }
  jpeg_create_compress(&ci);
  jpeg_mem_dest(&ci, &mo->buf, &mo->size);
  ci.image_width = JDIMENSION(src.width);
  ci.image_height = JDIMENSION(src.height);
  // A grey picture is written as one component. A colour picture is fed as 4-byte BGRA rows, the
  // same layout as the direct image lines.
  ci.input_components = grey ? 1 : 4;
  ci.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRA;
  jpeg_set_defaults(&ci);
  jpeg_set_quality(&ci, quality_, TRUE);
  ci.optimize_coding = FALSE;
  // Luma takes hs x vs and chroma takes 1 x 1. With the fallback 2 x 2, the chroma is halved both
  // ways.
  if (!grey) {
    ci.comp_info[0].h_samp_factor = hs;
    ci.comp_info[0].v_samp_factor = vs;
    for (int c = 1; c < 3; ++c) ci.comp_info[c].h_samp_factor = ci.comp_info[c].v_samp_factor = 1;
  }
  // Pseudo images and grey pictures need a converted row. A grey direct image uses byte 0 of each
  // pixel, and a pseudo image looks each index up in the map, with an index past its end taking
  // entry 0.
  if (pseudo || grey) {
    row = static_cast<uint8_t*>(std::malloc(size_t(src.width) * 4));
    // A failed allocation jumps to the handler, which frees everything and reports dErrWrite.
    if (!row) std::longjmp(err.jb, 1);
  }
  jpeg_start_compress(&ci, TRUE);
  while (ci.next_scanline < ci.image_height) {
    int y = int(ci.next_scanline);
    const uint8_t* line = src.line(y);
    JSAMPROW r;
    if (!pseudo && !grey) {
      r = const_cast<JSAMPROW>(line);
    } else if (!pseudo) {
      for (int x = 0; x < src.width; ++x) row[x] = line[4 * x];
      r = row;
    } else {
      for (int x = 0; x < src.width; ++x) {
        int i = line[2 * x];
        const dColorEntry& e = (*map)[i < map->count() ? i : 0];
        if (grey) {
          row[x] = e.red;
        } else {
          row[4 * x] = e.blue;
          row[4 * x + 1] = e.green;
          row[4 * x + 2] = e.red;
          row[4 * x + 3] = 255;
        }
      }
      r = row;
    }
    jpeg_write_scanlines(&ci, &r, 1);
  }
  jpeg_finish_compress(&ci);
  // The bytes are copied out before jpeg_destroy_compress; libjpeg's buffer is then freed here.
  out.assign(mo->buf, mo->buf + mo->size);
  jpeg_destroy_compress(&ci);
  std::free(mo->buf);
  delete mo;
  std::free(row);
  return 0;
}

int dJPGImageFile::transcode_baseline(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  out.clear();
  if (!data || size == 0) return dErrFormat;
  const int bound = bound_scans(data, size);
  if (bound != 0) return bound;
  jpeg_decompress_struct di;
  jpeg_compress_struct ci;
  ErrMgr derr;
  // Errors raised inside libjpeg give dErrFormat unless a check below sets fail first.
  volatile int fail = dErrFormat;
  struct MemOut {
    unsigned char* buf = nullptr;
    unsigned long size = 0;
  };
  MemOut* volatile mo = new (std::nothrow) MemOut;
  if (!mo) return dErrNoMemory;
  di.err = jpeg_std_error(&derr.pub);
  derr.pub.error_exit = on_error;
  derr.pub.output_message = on_message;
  // Both halves share one error manager, so both have one way out.
  ci.err = &derr.pub;
  // Set up before either is created: a failed creation jumps out too, and
  // destroying a half never created does nothing.
  di.mem = nullptr;
  ci.mem = nullptr;
  if (setjmp(derr.jb)) {
    jpeg_destroy_compress(&ci);
    jpeg_destroy_decompress(&di);
    std::free(mo->buf);
    delete mo;
    return fail;
  }
  jpeg_create_decompress(&di);
  jpeg_create_compress(&ci);
  jpeg_mem_src(&di, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&di, JPEG_COM, 0xFFFF);
  // Comments and all 16 APPn markers are kept so they can be written into the new file.
  for (int m = 0; m < 16; ++m) jpeg_save_markers(&di, JPEG_APP0 + m, 0xFFFF);
  jpeg_read_header(&di, TRUE);
  if (bound_blocks(di, size) != 0) {
    fail = dErrTooLarge;
    std::longjmp(derr.jb, 1);
  }
  // Only the DCT coefficients are read, with no pixel decoding, so the rewrite loses no quality.
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&di);
  // The quantisation tables, sampling and colour space come over unchanged from the source.
  jpeg_copy_critical_parameters(&di, &ci);
  // One sequential scan, standard Huffman tables, no restart markers.
  ci.arith_code = FALSE;
  ci.optimize_coding = FALSE;
  ci.restart_interval = 0;
  ci.restart_in_rows = 0;
  // With no scan script, the writer makes one sequential scan.
  ci.num_scans = 0;
  ci.scan_info = nullptr;
  jpeg_mem_dest(&ci, &mo->buf, &mo->size);
  jpeg_write_coefficients(&ci, coefficients);
  // The source's markers after the ones the writer makes itself (a JFIF
  // or Adobe marker the writer has written is not written twice).
  for (jpeg_saved_marker_ptr m = di.marker_list; m; m = m->next) {
    // Markers are written after jpeg_write_coefficients, which has already emitted the writer's
    // own headers.
    if (ci.write_JFIF_header && m->marker == JPEG_APP0 && m->data_length >= 5 &&
        std::memcmp(m->data, "JFIF", 5) == 0)
      continue;
    if (ci.write_Adobe_marker && m->marker == JPEG_APP0 + 14 && m->data_length >= 5 &&
        std::memcmp(m->data, "Adobe", 5) == 0)
      continue;
    jpeg_write_marker(&ci, m->marker, m->data, m->data_length);
  }
  // The compressor is finished first while the shared coefficient arrays still belong to the live
  // decompressor.
  jpeg_finish_compress(&ci);
  jpeg_finish_decompress(&di);
  out.assign(mo->buf, mo->buf + mo->size);
  jpeg_destroy_compress(&ci);
  jpeg_destroy_decompress(&di);
  std::free(mo->buf);
  delete mo;
  // Success is 1. Empty output counts as a format error.
  return out.empty() ? dErrFormat : 1;
}
