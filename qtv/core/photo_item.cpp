// photo_item.cpp: the photo item's record, its small operations and the
// writing of its page picture under a byte limit. The conversion itself is
// in photo_convert.cpp.
#include "photo_item.h"

#include <cstring>

#include "base_endian.h"
#include "dimageop.h"
#include "image_file.h"
#include "photo_image.h"
#include "prompter.h"
#include "qtv_strings.h"
#include "utilities.h"

namespace {

// Writes v as four bytes, lowest first, whatever the host's byte order; RecordReader::i32
// assembles them in the same order.
void put_i32(std::vector<uint8_t>& out, int32_t v) {
  uint32_t u = uint32_t(v);
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(u >> (8 * i)));
}

// Copies the double's bit pattern into a 64-bit integer and writes it lowest byte first, so the
// exact value comes back through RecordReader::f64.
void put_f64(std::vector<uint8_t>& out, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  for (int i = 0; i < 8; ++i) out.push_back(uint8_t(u >> (8 * i)));
}

// A string is stored as its bytes and one NUL; the reader takes everything up to the first NUL it
// meets.
void put_str(std::vector<uint8_t>& out, const std::string& s) {
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
}

// Reads fields of a record without going past its end; every read after a
// failed one fails too.
class RecordReader {
 public:
  RecordReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  size_t left() const { return size_ - pos_; }

  // Looks for a NUL only among the bytes left, so a string running to the end of the record fails
  // the reader instead of reading past it; the position then skips the NUL.
  bool str(std::string& s) {
    if (!ok_) return false;
    const void* nul = std::memchr(data_ + pos_, 0, left());
    if (nul == nullptr) return ok_ = false;
    size_t len = size_t(static_cast<const uint8_t*>(nul) - (data_ + pos_));
    s.assign(reinterpret_cast<const char*>(data_ + pos_), len);
    pos_ += len + 1;
    return true;
  }
  // Needs four bytes left; for example 01 00 00 00 gives 1 and FF FF FF FF gives -1.
  bool i32(int32_t& v) {
    if (!ok_ || left() < 4) return ok_ = false;
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= uint32_t(data_[pos_ + size_t(i)]) << (8 * i);
    v = int32_t(u);
    pos_ += 4;
    return true;
  }
  bool f64(double& v) {
    if (!ok_ || left() < 8) return ok_ = false;
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= uint64_t(data_[pos_ + size_t(i)]) << (8 * i);
    std::memcpy(&v, &u, 8);
    pos_ += 8;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace

// SetDefaults clears path_, so the path is stored after it.
CPhotoItem::CPhotoItem(const std::string& path) : encoder_(&EncodeImageByExtension) {
  SetDefaults();
  path_ = path;
}

CPhotoItem::~CPhotoItem() = default;

// A source size and type of -1 mean the file has not been probed yet. The title and templates are
// left as they are.
void CPhotoItem::SetDefaults() {
  path_.clear();
  selected_ = 0;
  settings_ = nullptr;
  working_.reset();
  converted_.reset();
  source_width_ = source_height_ = source_type_ = -1;
  output_size_ = -1;
  current_effect_ = 0;
  for (int i = 0; i < kColorModeCount; ++i) effects[i] = kDefaultEffects[i];
  rotation = 0;
  trim_mode = TRIM_WHOLE;
  color_count_index = 0;
}

// For example, selecting an unselected item gives 1 - 0 = +1, selecting it again gives 0, and
// clearing it gives -1.
int CPhotoItem::SetSelected(bool selected) {
  int before = selected_ != 0;
  selected_ = selected ? 1 : 0;
  return selected_ - before;
}

// Fields are read in PackRecord's order. A failed read makes every later one fail, so one ok()
// check after the fixed fields covers them all.
std::unique_ptr<CPhotoItem> CPhotoItem::ReadRecord(const uint8_t* data, size_t size) {
  if (data == nullptr) return nullptr;
  auto item = std::make_unique<CPhotoItem>();
  RecordReader r(data, size);
  std::string path, title;
  r.str(path);
  r.str(title);
  int32_t v = 0;
  for (int i = 0; i < kColorModeCount; ++i)
    if (r.i32(v)) item->effects[i] = v;
  int32_t rotation = 0, trim_mode = 0, count_index = 0, templates = 0;
  r.i32(rotation);
  r.i32(trim_mode);
  TrimRange range;
  r.f64(range.left);
  r.f64(range.right);
  r.f64(range.top);
  r.f64(range.bottom);
  r.i32(range.source_width);
  r.i32(range.source_height);
  r.f64(range.aspect);
  r.i32(count_index);
  r.i32(templates);
  if (!r.ok()) return nullptr;
  // The counts are checked before any template is read, and a record that fails a check yields no
  // item.
  if (rotation < 0 || rotation > 3 || trim_mode < 0 || trim_mode >= kTrimModeCount || count_index < 0 ||
      count_index > 7)
    return nullptr;
  // Each template takes at least its NUL.
  if (templates < 0 || size_t(templates) > r.left()) return nullptr;
  // Each template is read up to its NUL. A template whose NUL falls past the size refuses the
  // whole record.
  for (int32_t i = 0; i < templates; ++i) {
    std::string t;
    if (!r.str(t)) return nullptr;
    item->templates_.push_back(std::move(t));
  }
  // The item's own fields are set only after the whole record has been read and checked.
  item->path_ = std::move(path);
  item->title_ = std::move(title);
  item->rotation = rotation;
  item->trim_mode = trim_mode;
  item->trim = range;
  item->color_count_index = count_index;
  return item;
}

// 86 is the fixed part: two NULs, five effect words (20), rotation and trim mode (8), four
// fractions (32), source size (8), aspect (8), colour count index and template count (8).
size_t CPhotoItem::GetRecordSize() const {
  size_t n = path_.size() + title_.size() + 86;
  for (const std::string& t : templates_) n += t.size() + 1;
  return n;
}

// Reserves GetRecordSize so that one allocation is enough. The write order must match ReadRecord's
// read order.
std::vector<uint8_t> CPhotoItem::PackRecord() const {
  std::vector<uint8_t> out;
  out.reserve(GetRecordSize());
  put_str(out, path_);
  put_str(out, title_);
  for (int e : effects) put_i32(out, e);
  put_i32(out, rotation);
  put_i32(out, trim_mode);
  put_f64(out, trim.left);
  put_f64(out, trim.right);
  put_f64(out, trim.top);
  put_f64(out, trim.bottom);
  put_i32(out, trim.source_width);
  put_i32(out, trim.source_height);
  put_f64(out, trim.aspect);
  put_i32(out, color_count_index);
  put_i32(out, int32_t(templates_.size()));
  for (const std::string& t : templates_) put_str(out, t);
  return out;
}

// On failure the size and type fall back to -1, and the type name is still looked up for that
// value.
bool CPhotoItem::ReadImageInfo() {
  dImageInfo info;
  bool ok = ReadImageFileInfo(info, path_) == 0;
  if (ok) {
    source_width_ = info.width;
    source_height_ = info.height;
    source_type_ = info.type;
  } else {
    source_width_ = source_height_ = source_type_ = -1;
  }
  GetImageTypeName(source_type_, type_name_);
  return ok;
}

void CPhotoItem::ReportLoadFailure() {
  if (host_.prompter == nullptr) return;
  host_.prompter->message(qtv::IDS_READ_FAILED,
                          qtv::FormatString(qtv::IDS_READ_FAILED, {GetImageFileName(path_)}),
                          platform::PromptIcon::exclamation);
}

// Without settings, Convert gets 0 x 0 at zoom 1. A successful Convert that leaves no converted
// picture gives false without a message.
bool CPhotoItem::Reconvert(bool reload_source) {
  if (reload_source) working_.reset();
  converted_.reset();
  int zoom = settings_ ? settings_->zoom : 1;
  int w = settings_ ? settings_->target_width : 0;
  int h = settings_ ? settings_->target_height : 0;
  if (!Convert(zoom * w, zoom * h)) {
    ReportLoadFailure();
    return false;
  }
  return converted_ != nullptr;
}

// An empty encoder set through SetPageEncoder falls back to the writers chosen by extension.
int CPhotoItem::Encode(const std::string& path, const dPseudoImage* image, std::string& bytes) {
  return encoder_ ? encoder_(path, image, bytes) : EncodeImageByExtension(path, image, bytes);
}

// A limit of 0, which is the case when limit_on is off, means that no reduction is tried.
int CPhotoItem::WriteImage(const std::string& path, bool limit_on, int page_size) {
  if (converted_ == nullptr || settings_ == nullptr) return -1;
  // Reset so that LadderCount reports 0 when this write needs no reduction.
  ladder_count_ = 0;
  int limit = limit_on ? ByteLimitOf(settings_->device, page_size) : 0;

  // At zoom 2 the file gets a fresh picture at the target size; the view's
  // pictures and the shared settings stay as they are.
  Images fresh;
  const dPseudoImage* picture = converted_.get();
  int effect = current_effect_;
  if (settings_->zoom == 2) {
    TrimRange range = trim;
    if (!ConvertImages(settings_->target_width, settings_->target_height, color_count_index, &range, fresh)) {
      ReportLoadFailure();
      return -1;
    }
    if (fresh.converted == nullptr) return -1;
    picture = fresh.converted.get();
    effect = fresh.effect;
  }

  // Every candidate is encoded in memory; only the last is written.
  std::string bytes;
  int size = Encode(path, picture, bytes);
  int result = size < 0 ? -1 : 0;
  // For example, with a limit of 20000 and a first encoding of 35000 bytes, a reduction to 18000
  // gives 1 and one to 21000 gives 2.
  if (result == 0 && limit > 0 && size > limit) {
    size = ReduceToLimit(path, limit, picture, effect, bytes);
    result = size < 0 ? -1 : (size > limit ? 2 : 1);
  }
  // Empty bytes, for an extension that names no page format, write nothing and still give 0 with
  // an output size of 0.
  if (result >= 0 && !bytes.empty() && WritePagePicture(path, bytes) < 0) result = -1;
  if (result >= 0) output_size_ = size;
  return result;
}

// Works on a copy of trim, so the item's stored range is left as it was.
dImagePtr<dPseudoImage> CPhotoItem::ConvertForSize(int width, int height) {
  if (converted_ == nullptr || settings_ == nullptr) return nullptr;
  if (width == -1 && height == -1) {
    width = settings_->target_width;
    height = settings_->target_height;
  }
  TrimRange range = trim;
  Images fresh;
  if (!ConvertImages(width, height, 0, &range, fresh)) {
    ReportLoadFailure();
    return nullptr;
  }
  return std::move(fresh.converted);
}

// Reduces from the picture the view shows with its current effect word; a failure or empty bytes
// returns without writing.
int CPhotoItem::ReduceColorsToLimit(const std::string& path, int limit) {
  if (converted_ == nullptr || settings_ == nullptr) return -1;
  std::string bytes;
  int size = ReduceToLimit(path, limit, converted_.get(), current_effect_, bytes);
  if (size < 0 || bytes.empty()) return size;
  return WritePagePicture(path, bytes) < 0 ? -1 : size;
}
