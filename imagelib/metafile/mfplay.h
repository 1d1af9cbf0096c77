// mfplay.h: the metafile player behind vWmf.
//
// A metafile is kept as its bytes plus the picture frame it is drawn into
// (0.01 mm units). Enhanced metafiles (EMF) carry their own frame; Windows
// metafiles (WMF, plain or placeable) get theirs from the loader. The player
// walks the records once and draws them with QPainter into an RGB32 QImage;
// unknown records are skipped by their size, and every record is checked
// against its declared size and the end of the data before it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class QImage;

enum class mf_kind { none, emf, wmf };

// Largest metafile the loader accepts, and the largest picture side the
// player will draw (both guard against absurd input).
constexpr size_t mf_max_bytes = size_t(256) << 20;
constexpr int mf_max_side = 16384;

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

// Plays the picture into the rectangle (0, 0, image width, image height) of
// an RGB32 image. Gives false when the picture cannot be played at all (no
// data, bad header); bad records are skipped, never read past their size.
bool mf_play(const mf_picture& pic, QImage& device);
