// One-bit BMP writer of the image file layer.
#include "mono_bmp.h"

#include "replace_file.h"

#include "base_endian.h"
#include "base_file.h"

#include <string_view>
#include <sys/stat.h>

namespace {

constexpr int64_t source_header_bytes = 14 + 40;
constexpr uint32_t mono_header_bytes = 14 + 40 + 2 * 4;  // file header, info header, 2 colours
// Sources larger than this are refused before anything is allocated.
constexpr int64_t max_source_bytes = int64_t(1) << 30;

void put16(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[2];
  base_put_le16(b, uint16_t(v));
  out.insert(out.end(), b, b + 2);
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  base_put_le32(b, v);
  out.insert(out.end(), b, b + 4);
}

// The folders a stamp picture is written to, made in turn; failures are
// left to the second write to find.
void make_fallback_folders(const std::string& app_data_folder) {
  if (app_data_folder.empty()) return;
  std::string folder = app_data_folder;
  if (folder.back() != '/') folder += '/';
  for (const char* part : {"Tovra/", "Sigilo/", "VWM"}) {
    folder += part;
    mkdir(folder.c_str(), 0777);
  }
}

}  // namespace

std::vector<uint8_t> MonoBmpBytes(const uint8_t* pixels, int src_height, int src_width, int out_height,
                                  int out_width) {
  if (src_height <= 0 || src_width <= 0 || out_height <= 0 || out_width <= 0 || out_height > src_height ||
      out_width > src_width)
    return {};
  const uint32_t row_bytes = ((uint32_t(out_width) + 7) / 8 + 3) / 4 * 4;
  const uint32_t image_bytes = row_bytes * uint32_t(out_height);

  std::vector<uint8_t> out;
  out.reserve(mono_header_bytes + image_bytes);
  out.push_back('B');
  out.push_back('M');
  put32(out, mono_header_bytes + image_bytes);
  put16(out, 0);
  put16(out, 0);
  put32(out, mono_header_bytes);
  put32(out, 40);  // BITMAPINFOHEADER
  put32(out, uint32_t(out_width));
  put32(out, uint32_t(out_height));
  put16(out, 1);  // planes
  put16(out, 1);  // bits per pixel
  put32(out, 0);  // no compression
  put32(out, image_bytes);
  put32(out, 0);  // resolutions
  put32(out, 0);
  put32(out, 0);           // colours used
  put32(out, 0);           // important colours
  put32(out, 0x00000000);  // black
  put32(out, 0x00FFFFFF);  // white

  // Output rows go bottom first like the source's; output row r (from the
  // bottom) shows picture row out_height - 1 - r from the top, which is
  // source row src_height - out_height + r from the bottom.
  const size_t start = out.size();
  out.resize(start + image_bytes, 0);
  for (int r = 0; r < out_height; ++r) {
    const uint8_t* src = pixels + (size_t(src_height - out_height + r) * size_t(src_width)) * 4;
    uint8_t* dst = out.data() + start + size_t(r) * row_bytes;
    for (int x = 0; x < out_width; ++x)
      if (src[size_t(x) * 4] != 0) dst[x / 8] |= uint8_t(0x80 >> (x % 8));
  }
  return out;
}

int WriteMonoBmp(const std::string& source_path, int src_height, int src_width, const std::string& dest_path,
                 int out_height, int out_width, const std::string& app_data_folder) {
  if (src_height <= 0 || src_width <= 0) return 0;
  const int64_t pixel_bytes = int64_t(src_height) * int64_t(src_width) * 4;
  if (pixel_bytes > max_source_bytes) return 0;
  std::vector<uint8_t> bytes;
  {
    // The pixels behind the source's headers; a shorter file is refused.
    std::vector<uint8_t> pixels(static_cast<size_t>(pixel_bytes));
    size_t got = 0;
    if (base_read_head(source_path.c_str(), source_header_bytes, pixels.data(), pixels.size(), &got) !=
            BASE_READ_OK ||
        got != pixels.size())
      return 0;
    bytes = MonoBmpBytes(pixels.data(), src_height, src_width, out_height, out_width);
  }
  if (bytes.empty()) return 0;

  const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (ReplaceFileContents(dest_path, data)) return 1;
  make_fallback_folders(app_data_folder);
  return ReplaceFileContents(dest_path, data) ? 1 : 0;
}
