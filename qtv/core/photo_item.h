// photo_item.h: one opened picture of the photo builder: its source file,
// title, the item's own conversion choices (effect words, rotation, trim
// mode and range, colour count, picture templates) and the two pictures the
// conversion makes: the working picture (loaded, trimmed, turned, sized and
// corrected) and the converted palette picture that the view shows and the
// pages use.
//
// The item reaches the user and the frame's progress only through the
// PhotoItemHost the document hands it; with none, messages and progress are
// dropped. Painting belongs to the photo view.
//
// The item record (clipboard, drag and drop) is outside input: ReadRecord
// reads no byte beyond the size given and refuses a record it cannot take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "convert_settings.h"
#include "dimage.h"

class ProgressReporter;
namespace platform {
class Prompter;
}

// What the document hands each item: the frame's progress and the prompter.
struct PhotoItemHost {
  ProgressReporter* progress = nullptr;
  platform::Prompter* prompter = nullptr;
};

// Encodes a page picture for path in memory: the size of bytes, negative on
// failure, 0 (no bytes) when the extension names no page format.
// EncodeImageByExtension unless replaced.
using PagePictureEncoder =
    std::function<int(const std::string& path, const dPseudoImage* image, std::string& bytes)>;

// The trim range and what it was set for: fractions 0..1 of the turned
// source, the turned source size and the target aspect (height / width).
struct TrimRange {
  double left = 0, right = 0, top = 0, bottom = 0;
  int32_t source_width = 0, source_height = 0;
  double aspect = 0;
};

// The colour reduction of a conversion for the settings' colour mode:
// black and white (the contrast filter, or error diffusion when dithering),
// four or sixteen greys, the 3-3-2 map, or 256 colours chosen for the
// picture. Null on failure; the caller frees the result.
dPseudoImage* ReduceForColorMode(const dDirectImage* image, const CConvertSettings& settings, bool dither);

class CPhotoItem {
 public:
  // An item for the file at path with SetDefaults' values.
  explicit CPhotoItem(const std::string& path = {});
  virtual ~CPhotoItem();
  CPhotoItem(const CPhotoItem&) = delete;
  CPhotoItem& operator=(const CPhotoItem&) = delete;

  // An item from its record, or null when the record is refused: a string
  // without its NUL inside the size, a template count the remaining bytes
  // cannot hold, rotation or trim mode outside 0..3, colour count index
  // outside 0..7, or fields past the size.
  static std::unique_ptr<CPhotoItem> ReadRecord(const uint8_t* data, size_t size);
  size_t GetRecordSize() const;
  std::vector<uint8_t> PackRecord() const;

  void SetDefaults();
  // Stores the flag; +1, 0 or -1: the change in the number of selected items.
  int SetSelected(bool selected);

  virtual bool Convert(int width, int height);
  // Converts again at target size x zoom (reloading the source when asked);
  // true when a converted picture exists afterwards. A picture that cannot
  // be loaded gives message 136 and false.
  bool Reconvert(bool reload_source);
  bool ReadImageInfo();

  // Writes the converted picture at the target size: -1 error (nothing
  // written), 0 written, 1 written after reducing colours to meet the
  // limit, 2 written but still over it.
  int WriteImage(const std::string& path, bool limit_on, int page_size);
  // A converted picture of width x height (-1 x -1: the target size) for
  // previews, at colour count index 0. Null when the item has no converted
  // picture or the conversion fails.
  dImagePtr<dPseudoImage> ConvertForSize(int width, int height);

  // Applies the current effect word's correction bits to the working picture.
  void PostProcess();
  void OverlayGifTemplate(const std::string& path);
  void OverlayMetafileTemplate(const std::string& path);
  // Rewrites the file at path with fewer colours until it is at most limit
  // bytes; the written size, or -1. The ladder is encoded in memory and
  // only its last picture written.
  int ReduceColorsToLimit(const std::string& path, int limit);

  void AddTemplate(const std::string& path) { templates_.push_back(path); }
  std::string GetTemplate(size_t index) const {
    return index < templates_.size() ? templates_[index] : std::string();
  }
  bool HasTemplates() const { return !templates_.empty(); }
  void ClearTemplates() { templates_.clear(); }
  size_t TemplateCount() const { return templates_.size(); }

  std::string GetPath() const { return path_; }
  std::string GetTitle() const { return title_; }
  std::string GetTypeName() const { return type_name_; }
  void SetTitle(const std::string& title) { title_ = title; }

  void SetSettings(CConvertSettings* settings) { settings_ = settings; }
  CConvertSettings* Settings() const { return settings_; }
  void SetHost(const PhotoItemHost& host) { host_ = host; }
  void SetPageEncoder(PagePictureEncoder encoder) { encoder_ = std::move(encoder); }

  const dDirectImage* WorkingImage() const { return working_.get(); }
  const dPseudoImage* ConvertedImage() const { return converted_.get(); }
  bool IsSelected() const { return selected_ != 0; }
  int SourceWidth() const { return source_width_; }
  int SourceHeight() const { return source_height_; }
  int SourceType() const { return source_type_; }
  int OutputSize() const { return output_size_; }
  int CurrentEffect() const { return current_effect_; }
  // The colour count of the last write of ReduceColorsToLimit (128 .. 8,
  // 2 for black and white), 0 when the last WriteImage needed none.
  int LadderCount() const { return ladder_count_; }

  // The item's conversion choices; the document sets them directly.
  int effects[kColorModeCount] = {3, 7, 5, 5, 5};
  int rotation = 0;
  int trim_mode = TRIM_WHOLE;  // a TrimMode
  TrimRange trim;
  int color_count_index = 0;

 private:
  // Pictures of one conversion: the working picture (reused when given),
  // the converted one and the effect word they were made with.
  struct Images {
    dImagePtr<dDirectImage> working;
    dImagePtr<dPseudoImage> converted;
    int effect = 0;
    bool loaded = false;
  };
  bool ConvertImages(int width, int height, int color_count_index, TrimRange* range, Images& out);
  dImagePtr<dDirectImage> LoadWorking(int width, int height, int effect, TrimRange* range);
  dImagePtr<dPseudoImage> ReduceForMode(dDirectImage* image, int effect, bool with_progress);
  void OverlayTemplate(const std::string& path, dImagePtr<dPseudoImage>& converted, int effect);
  int ReduceToLimit(const std::string& path, int limit, const dPseudoImage* converted, int effect,
                    std::string& bytes);
  int Encode(const std::string& path, const dPseudoImage* image, std::string& bytes);
  void ReportLoadFailure();

  std::string path_;
  std::string title_;
  int selected_ = 0;
  CConvertSettings* settings_ = nullptr;
  dImagePtr<dDirectImage> working_;
  dImagePtr<dPseudoImage> converted_;
  int source_width_ = -1;
  int source_height_ = -1;
  int source_type_ = -1;
  std::string type_name_;
  int output_size_ = -1;
  int current_effect_ = 0;
  std::vector<std::string> templates_;
  PhotoItemHost host_;
  PagePictureEncoder encoder_;
  int ladder_count_ = 0;
};
