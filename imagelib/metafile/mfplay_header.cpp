// mfplay_header.cpp: the EMF and WMF header checks and the EMF frame, kept
// apart from the player so that reading and measuring a metafile needs no
// GUI library.
#include "mfplay.h"

#include "base_endian.h"

namespace {

constexpr uint32_t emr_header = 1;
constexpr uint32_t emf_signature = 0x464D4520;  // " EMF"
constexpr size_t emf_header_min = 88;

}  // namespace

bool mf_is_emf(const uint8_t* data, size_t size) {
  if (!data || size < emf_header_min) return false;
  const uint32_t hsize = base_le32(data + 4);
  return base_le32(data) == emr_header && hsize >= emf_header_min && hsize <= size &&
         base_le32(data + 40) == emf_signature;
}

bool mf_is_wmf(const uint8_t* data, size_t size) {
  if (!data || size < mf_wmf_header_size) return false;
  const uint16_t type = base_le16(data), hs = base_le16(data + 2), ver = base_le16(data + 4);
  return (type == 1 || type == 2) && hs == 9 && (ver == 0x0100 || ver == 0x0300);
}

bool mf_read_emf_frame(mf_picture& pic) {
  if (!mf_is_emf(pic.data.data(), pic.data.size())) return false;
  const uint8_t* h = pic.data.data();
  pic.kind = mf_kind::emf;
  pic.frame_left = int32_t(base_le32(h + 24));
  pic.frame_top = int32_t(base_le32(h + 28));
  pic.frame_right = int32_t(base_le32(h + 32));
  pic.frame_bottom = int32_t(base_le32(h + 36));
  return true;
}
