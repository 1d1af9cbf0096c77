// Image file layer: free functions over the codec layer through which the
// watermark tool, its wizards and the photo page builder read and write
// image files.
//
// Every image returned is a new dDirectImage that the caller owns (held in
// a dImagePtr). Readers that report progress take the main frame's
// ProgressReporter (null: no progress). Writes go through a temporary file in the target's folder renamed
// into place, so a failed write leaves the old file as it was.
#pragma once

#include "dimage.h"
#include "dimageop.h"
#include "exif_date.h"
#include "image_rules.h"
#include "image_types.h"
#include "progress_report.h"
#include "mono_bmp.h"
#include "row_array.h"

#include <string>

// Type code of the file (image_types.h), -1 when it is no image file, -2010
// when it cannot be read.
int GetImageTypeCode(const std::string& path);

// Fills info (which the caller has prepared) with the file's type and size;
// 0 on success.
int ReadImageInfo(dImageInfo& info, const std::string& path);

// Readers: each (path, box width, box height) -> new direct image or null. A
// box side of 0 means no box; the box only chooses a smaller decode where the
// format has one, it does not fit the result.
dDirectImage* ReadDcsImage(const std::string& path, int box_width, int box_height,
                           ProgressReporter* progress = nullptr);
dDirectImage* ReadBmpImage(const std::string& path, int box_width, int box_height,
                           ProgressReporter* progress = nullptr);
dDirectImage* ReadGifImage(const std::string& path, int box_width, int box_height,
                           ProgressReporter* progress = nullptr);
dDirectImage* ReadJpegImage(const std::string& path, int box_width, int box_height,
                            ProgressReporter* progress = nullptr);
dDirectImage* ReadTiffImage(const std::string& path, int box_width, int box_height,
                            ProgressReporter* progress = nullptr);
dDirectImage* ReadFlashPixImage(const std::string& path, int box_width, int box_height,
                                ProgressReporter* progress = nullptr);
dDirectImage* ReadPhotoCdImage(const std::string& path, int box_width, int box_height,
                               ProgressReporter* progress = nullptr);
dDirectImage* ReadPngImage(const std::string& path, int box_width, int box_height,
                           ProgressReporter* progress = nullptr);
dDirectImage* ReadFtrImage(const std::string& path, int box_width, int box_height,
                           ProgressReporter* progress = nullptr);
dDirectImage* ReadMifImage(const std::string& path, int box_width, int box_height,
                           ProgressReporter* progress = nullptr);
dDirectImage* ReadMetafileImage(const std::string& path, int box_width, int box_height,
                                ProgressReporter* progress = nullptr);

// A metafile reader for the loaders: (path, box width, box height, fit
// always, progress) -> new direct image or null. The watermark tool's is
// ReadMetafileImage's natural-size rendering (the loaders' default); the
// photo builder passes its own, which renders at the fitted size.
using MetafileReader = dDirectImage* (*)(const std::string& path, int box_width, int box_height,
                                         bool fit_always, ProgressReporter* progress);

// Whether a picture is fitted into a box even when it already lies within.
enum class Fit : bool {
  when_larger = false,  // a picture within the box is kept as it is
  always = true,        // fitted to the box, enlarged when smaller
};

// Reads any supported file (reader chosen by GetImageTypeCode; for rotations
// 1 and 3 the box is passed with its sides swapped), reports 1810 afterwards,
// turns the picture by rotation quarter turns (as dRotate90Image counts them)
// and fits it into the box: with Fit::when_larger, when the turned picture
// already lies within the box it is returned as it is, otherwise
// ResizeKeepAspect fits it. A box side of 0 or less returns the picture as
// read, neither turned nor fitted. Null when the file cannot be read.
// WMF and EMF files go to metafile_reader when one is given (with the box
// as the other readers get it), else to ReadMetafileImage.
dDirectImage* LoadImageFitted(const std::string& path, int box_width, int box_height, Fit fit, int rotation,
                              ProgressReporter* progress = nullptr, MetafileReader metafile_reader = nullptr);
// The same without the fitting step.
dDirectImage* LoadImageRotated(const std::string& path, int box_width, int box_height, Fit fit, int rotation,
                               ProgressReporter* progress = nullptr,
                               MetafileReader metafile_reader = nullptr);

// New image of image fitted into the box keeping its aspect (FitKeepAspect),
// or a copy with Fit::when_larger when it already lies within the box.
// Null on failure.
dDirectImage* ResizeKeepAspect(const dDirectImage* image, int box_width, int box_height, Fit fit,
                               dInterType interpolation);

// Writes image as a baseline JPEG (standard tables, 2x2 colour sampling,
// quality 90). Gives the bytes written; 0 or less is a failure.
int WriteJpegFile(const std::string& path, const dDirectImage* image);
// Writes image as a 24-bit BMP. Gives the bytes written; 0 or less is a failure.
int WriteBmpFile(const std::string& path, const dDirectImage* image);

// A plain BMP read without progress; null on failure.
dDirectImage* ReadBmpForPreview(const std::string& path);

// What a rewrite of a JPEG in place came to. Only `written` changed the
// file; after any other answer it is as it was.
enum class JpegRewrite {
  written,
  not_convertible,  // the data cannot be read that way (damaged, or a kind libjpeg does not read)
  too_many_scans,   // refused: more scans than BASE_JPEG_MAX_SCANS (base_jpeg.h)
  too_large,        // refused: the frame claims more blocks than the file may, or the file is too large
  no_memory,        // out of memory
  unreadable,       // the file cannot be read
  write_failed,     // the new bytes could not be written (a full disk, a folder not writable)
};

// Decodes the JPEG at path and writes it back over the same file with the
// settings of WriteJpegFile (lossy: the pixels change). not_convertible when
// the codec layer cannot decode it.
JpegRewrite ReencodeJpeg(const std::string& path);

// Rewrites the JPEG at path in place as one baseline scan with the
// standard Huffman tables and the same quantised coefficients (a
// progressive or arithmetic-coded file becomes one the stamp engine reads;
// decoded, it gives the same pixels). The rewrite is made in memory and
// written by the replace rule (a temporary file in the file's own folder
// renamed over it). not_convertible when libjpeg cannot read the file's
// coefficients.
JpegRewrite TranscodeJpegBaseline(const std::string& path);

// Writes any readable image file as a JPEG at its natural size; nothing is
// written when the source cannot be read. Gives the result of WriteJpegFile,
// 0 when nothing was written.
int ConvertToJpeg(const std::string& source_path, const std::string& jpeg_path,
                  ProgressReporter* progress = nullptr);

// Fills the colour map with the 3-3-2 palette: entry r x 32 + g x 4 + b gets
// red and green levels 0, 36, 73, 109, 146, 182, 219, 255 and blue levels 0, 85,
// 170, 255, alpha 255 and its own index. Only entries below count are written,
// and only 10 to 245 when the map's limit_10_245 flag is set.
dColormap& Make332Palette(dColormap& map);
