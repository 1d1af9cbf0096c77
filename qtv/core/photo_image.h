// photo_image.h: what the photo builder adds to the image file layer: its
// metafile reader (rendering at the fitted size), its picture-information
// probe, size fitting, the GIF and PNG writers of every page picture,
// automatic level correction and the black-and-white conversion with its
// local contrast filter.
//
// Images returned are new; the caller owns them (held in a dImagePtr).
// Metafile text is drawn only inside a QGuiApplication (offscreen in tests
// and tools); without one, shapes and bitmaps are still drawn.
#pragma once

#include <cstdint>
#include <string>

#include "image_file.h"

// Metafile reader of the photo builder, in the shape the file layer's
// loaders take (MetafileReader): reports the file's title and 0 percent to
// progress, reads the metafile and renders it at its natural size, or, when
// width and height are both nonzero, at FitSizeKeepAspect of it into that
// box. Null when the file cannot be read or rendered.
dDirectImage* LoadMetafileImage(const std::string& path, int width, int height, bool fit_always,
                                ProgressReporter* progress = nullptr);

// Size of a source_width x source_height picture fitted into the box
// keeping its aspect: the source size when fit_always is off and it lies
// within the box; otherwise the box height with the width scaled, or the
// box width with the height scaled when the source is relatively wider
// (compared in floating point). Products and quotients in 64 bits,
// truncated. A source side of 0 or less gives 0 x 0.
void FitSizeKeepAspect(int source_width, int source_height, int box_width, int box_height, bool fit_always,
                       int* width, int* height);

// Page-picture writers. The file holds only the colour-map entries the
// picture uses (plus one transparent entry when any pixel has alpha 0 and
// there is room), so it decodes to exactly the picture's colours.
// SaveImageByExtension: by the path's extension without regard to case,
// ".gif" or ".png"; anything else writes nothing and gives 0.
// SaveGifImage: GIF87a when nothing is transparent, else GIF89a with a
// graphics control block; the table is padded to the next power of two
// (2 at least). SavePngImage: palette PNG at 1, 2, 4 or 8 bits by the
// entries used, zlib level 9, no text, tRNS only for a transparent entry.
// Each gives the size of the written file, or a negative code (nothing is
// left behind; an existing file stays as it was).
int SaveImageByExtension(const std::string& path, const dPseudoImage* image);
// The bytes the writers would write, in memory: the size, or a negative
// code (bytes then empty). By extension as SaveImageByExtension: 0 and no
// bytes for any other extension.
int EncodeImageByExtension(const std::string& path, const dPseudoImage* image, std::string& bytes);
int EncodeGifImage(const dPseudoImage* image, std::string& bytes);
int EncodePngImage(const dPseudoImage* image, std::string& bytes);
// Writes encoded bytes over path (temporary file renamed into place): the
// size, or a negative code with the old file left as it was.
int WritePagePicture(const std::string& path, const std::string& bytes);
int SaveGifImage(const std::string& path, const dPseudoImage* image);
int SavePngImage(const std::string& path, const dPseudoImage* image);

// Type code, width and height of a picture file: the codec's probe; else a
// FlashPix file's record; else by extension: ".pcd" the Photo CD probe,
// ".mif" type 21 with the size of its first picture (96 x 72 when the file
// cannot be opened or the picture not decoded), ".wmf"/".emf" type 20 with
// the natural size (96 x 72 when unreadable), both result 0; any other
// extension keeps the probe's failure code.
int ReadImageFileInfo(dImageInfo& info, const std::string& path);

// Stretches each colour channel so that its 0.5 % quantiles at both ends
// (dGetHistogramRange) become 0 and 255; a channel whose ends meet stays as
// it is. Returns a new image, or image itself when it is narrower or lower
// than 7 pixels or cannot be copied.
dDirectImage* AutoLevelImage(dDirectImage* image);

// Black-and-white copy: the luma plane through LocalContrastFilter (block 4),
// then opaque black below 80 and opaque white from 80. Null on failure.
dDirectImage* MakeBilevelImage(const dDirectImage* image);

// Filters an 8-bit plane of rows x columns bytes in place against the
// smoothed means of block x block cells (photo_filters.cpp); gives 0. When
// its grids cannot be allocated, or block is not 1 to 2048, the plane is
// left as it was.
int LocalContrastFilter(uint8_t* plane, int rows, int columns, int block);
