// mfplay.h: the metafile picture behind vWmf and its header checks.
//
// A metafile is kept as its bytes plus the picture frame it is drawn into
// (0.01 mm units). Enhanced metafiles (EMF) carry their own frame; Windows
// metafiles (WMF, plain or placeable) get theirs from the loader. Reading,
// checking and measuring a picture needs no GUI library; the player that
// draws it (mfplay_qt.h) is the Qt half, which only the windowed programs
// link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class mf_kind { none, emf, wmf };

// Largest metafile the loader accepts, and the largest picture side the
// player will draw (both guard against absurd input).
constexpr size_t mf_max_bytes = size_t(256) << 20;
constexpr int mf_max_side = 16384;

// Size of a WMF header; the records start after it.
constexpr size_t mf_wmf_header_size = 18;

struct mf_picture {
  mf_kind kind = mf_kind::none;
  std::vector<uint8_t> data;  // whole EMF, or WMF from its 18-byte header on
  // Picture frame in 0.01 mm: EMF rclFrame, or (0, 0, extent x, extent y)
  // for a converted WMF.
  int32_t frame_left = 0, frame_top = 0, frame_right = 0, frame_bottom = 0;
  // Placeable WMF only: its bounding box in metafile units.
  bool has_bbox = false;
  int16_t bbox_left = 0, bbox_top = 0, bbox_right = 0, bbox_bottom = 0;
};

// Header checks. Each gives true when the bytes start with a well-formed
// header of that kind that lies inside the data.
bool mf_is_emf(const uint8_t* data, size_t size);
bool mf_is_wmf(const uint8_t* data, size_t size);

// Fills kind and frame from an EMF header (data must pass mf_is_emf).
bool mf_read_emf_frame(mf_picture& pic);
