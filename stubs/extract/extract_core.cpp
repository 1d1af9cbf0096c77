// extract_core.cpp - one run of the label-extraction program. BMP files go
// through the engine's own reader, JPEG and PNG files through the system's
// decoders into 24-bit pixels; the engine's detector reads the label with the
// block's owner key, and the label number is matched against the records.
#include "extract_core.h"

#include "image_decode.h"
#include "rwm.h"
#include "rwm_texts.h"

#include <cstring>
#include <new>

namespace extract {
namespace {

// Side limits of the invisible watermark: images outside them have no label
// to read, and are refused before any pixel memory is taken.
constexpr int kMinSide = 256;
constexpr int kMaxSide = 4999;

// The status text of a code, as the watermark tool's extraction list shows
// it (the one table of rwm_texts.h).
void code_text(int code, char* buf, size_t size) { rwm_status_text(code, RWM_TEXT_EXTRACTING, buf, size); }

// Prints a record text up to its first zero byte or the field's end, with
// control bytes shown as '?'.
void put_text(FILE* out, const char* field, size_t field_size) {
  size_t n = strnlen(field, field_size);
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(field[i]);
    fputc(c < 0x20 || c == 0x7F ? '?' : c, out);
  }
}

bool blank_text(const char* field, size_t field_size) {
  size_t n = strnlen(field, field_size);
  for (size_t i = 0; i < n; ++i)
    if (field[i] != ' ') return false;
  return true;
}

template <size_t N>
void put_line(FILE* out, const char* label, const char (&field)[N], bool skip_blank) {
  if (skip_blank && blank_text(field, N)) return;
  fprintf(out, "  %s", label);
  put_text(out, field, N);
  fputc('\n', out);
}

}  // namespace

int open_block(const uint8_t* block, size_t size, LabelList* list, const uint8_t* block_key) {
  int count = 0;
  int code =
      rwm_read_label_list(block, size, list->owner_key, list->date_header, &count, nullptr, 0, block_key);
  if (code != RWM_OK) return code;
  list->count = 0;
  list->records.reset();
  if (count > 0) {
    list->records.reset(new (std::nothrow) rwm_label_record[static_cast<size_t>(count)]);
    if (!list->records) return RWM_ERR_NOMEM;
    code = rwm_read_label_list(block, size, list->owner_key, list->date_header, &count, list->records.get(),
                               count, block_key);
    if (code != RWM_OK) return code;
  }
  list->count = count;
  return 0;
}

const rwm_label_record* find_label(const LabelList& list, unsigned number) {
  const rwm_label_record* found = nullptr;
  for (int i = 0; i < list.count; ++i) {
    const rwm_label_record& r = list.records[static_cast<size_t>(i)];
    size_t n = strnlen(r.number, sizeof r.number);
    size_t p = 0;
    while (p < n && r.number[p] == ' ') ++p;
    if (p == n || r.number[p] < '0' || r.number[p] > '9') continue;
    unsigned value = 0;
    while (p < n && r.number[p] >= '0' && r.number[p] <= '9' && value <= 65535)
      value = value * 10 + static_cast<unsigned>(r.number[p++] - '0');
    if (value == number) found = &r;
  }
  return found;
}

int detect_label(const char* path, const LabelList& list, unsigned* number) {
  uint8_t label[2] = {};
  int code;
  ImageKind kind = sniff_image(path);
  if (kind == ImageKind::bmp) {
    rwm_detect_args args{path, list.owner_key, label};
    code = rwm_detect_file(args);
  } else if (kind == ImageKind::jpeg || kind == ImageKind::png) {
    RgbImage image;
    switch (decode_rgb(path, kind, kMinSide, kMaxSide, &image)) {
      case DecodeResult::ok:
        code = rwm_detect_pixels(image.pixels.data, 3, image.width, image.height, list.owner_key, label);
        if (code == RWM_FOUND) code = RWM_OK;
        break;
      case DecodeResult::bad_size:
        code = RWM_ERR_SIZE;
        break;
      case DecodeResult::no_memory:
        code = RWM_ERR_NOMEM;
        break;
      default:
        code = RWM_ERR_BMP_READ;
        break;
    }
  } else {
    code = RWM_ERR_BMP_READ;
  }
  if (code == RWM_OK) *number = (static_cast<unsigned>(label[0]) << 8) | label[1];
  return code;
}

int report_image(const char* path, const LabelList& list, FILE* out) {
  unsigned number = 0;
  int code = detect_label(path, list, &number);
  char text[256];
  fprintf(out, "%s\n", path);
  if (code == RWM_OK) {
    const rwm_label_record* r = find_label(list, number);
    if (r == nullptr) {
      code_text(RWM_LIST_NOT_REGISTERED, text, sizeof text);
      fprintf(out, "  %s (%d, ラベル番号 %u)\n", text, RWM_LIST_NOT_REGISTERED, number);
      return kNotRegistered;
    }
    code_text(RWM_OK, text, sizeof text);
    fprintf(out, "  %s\n", text);
    put_line(out, "透かしラベル：", r->title, false);
    put_line(out, "作成日付：", r->date, false);
    put_line(out, "名前：", r->name, true);
    put_line(out, "住所：", r->address, true);
    put_line(out, "電話番号：", r->telephone, true);
    put_line(out, "URL：", r->url, true);
    put_line(out, "ﾒｰﾙ：", r->mail, true);
    put_line(out, "ｺﾒﾝﾄ：", r->comment, true);
    return kRegistered;
  }
  // A mark whose label cannot be decoded carries no usable label either.
  code_text(code == RWM_UNDECODABLE ? RWM_NOT_FOUND : code, text, sizeof text);
  fprintf(out, "  %s (%d)\n", text, code);
  return (code == RWM_NOT_FOUND || code == RWM_UNDECODABLE) ? kNoLabel : kError;
}

int run(stub::ReadResult tail, const stub::Bytes& block, char** paths, int count, FILE* out) {
  if (tail != stub::ReadResult::ok) {
    fputs(tail == stub::ReadResult::none ? "このプログラムには透かしラベルの一覧が付いていません。\n"
                                         : "このプログラムの透かしラベルの一覧を読み込めません。\n",
          out);
    return kError;
  }
  LabelList list;
  int code = open_block(block.data, block.size, &list);
  if (code != RWM_OK) {
    fprintf(out, "このプログラムの透かしラベルの一覧が壊れています。 (%d)\n", code);
    return kError;
  }
  int status = kRegistered;
  for (int i = 0; i < count; ++i) {
    int s = report_image(paths[i], list, out);
    if (s > status) status = s;
  }
  return status;
}

void print_usage(FILE* out, const char* program) {
  fprintf(out,
          "使い方: %s 画像ファイル...\n"
          "画像（JPEG, PNG, BMP）から見えない透かしラベルを読み取り、\n"
          "このプログラムに登録されたラベルならその内容を表示します。\n"
          "終了コード: 0 登録済みのラベル, 1 ラベルなし, 2 登録されていないラベル, 3 エラー\n",
          program);
}

}  // namespace extract
