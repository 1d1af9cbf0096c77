// Status texts of the invisible-watermark codes, as the watermark tool's
// embedding and extraction lists show them and the label-extraction program
// prints them. One table for every program; a code not listed reads as a
// system error with -1. Plain data and one formatting function.
#pragma once

#include <cstddef>
#include <cstdio>

#include "rwm.h"

enum rwm_text_mode : unsigned char {
  RWM_TEXT_EXTRACTING = 1,
  RWM_TEXT_EMBEDDING = 2,
  RWM_TEXT_BOTH = 3,
};

struct rwm_text_row {
  int first, last;  // codes first..last
  unsigned char modes;
  bool shows_code;  // the text carries the code through its "%d"
  const char* text;
};

inline constexpr char RWM_TEXT_SYSTEM_ERROR[] = "作成中止：ｼｽﾃﾑｴﾗｰ: %d";

// The lists' own code for a label read from an image that no label file
// (no record of the extraction program) has. It is not an engine result:
// the engine's code of that number is RWM_UNDECODABLE, which the lists show
// as no label (RWM_NOT_FOUND) before they look a text up.
inline constexpr int RWM_LIST_NOT_REGISTERED = 553;

inline constexpr rwm_text_row RWM_STATUS_TEXTS[] = {
    {0, 0, RWM_TEXT_EMBEDDING, false, "作成完了"},
    {0, 0, RWM_TEXT_EXTRACTING, false, "抽出成功"},
    {RWM_FOUND, RWM_FOUND, RWM_TEXT_BOTH, false, "作成完了"},
    {101, 106, RWM_TEXT_BOTH, true, RWM_TEXT_SYSTEM_ERROR},
    {RWM_ERR_SIZE, RWM_ERR_SIZE, RWM_TEXT_BOTH, false, "作成/抽出中止：入力画像の大きさが十分ではありません"},
    {108, 108, RWM_TEXT_BOTH, false, "作成中止：ﾕｰｻﾞｰによって、処理を中断されました"},
    {RWM_ERR_BMP_READ, RWM_ERR_BMP_READ, RWM_TEXT_BOTH, false, "作成中止：画像ﾌｧｲﾙの読み込みに失敗しました"},
    {RWM_ERR_BMP_WRITE, RWM_ERR_BMP_WRITE, RWM_TEXT_BOTH, false, "作成中止：出力ファイル作成に失敗しました"},
    {RWM_ERR_VERIFY, RWM_ERR_VERIFY, RWM_TEXT_BOTH, false,
     "作成中止：画質保護のため埋め込みができませんでした"},
    {RWM_ERR_ALREADY_MARKED, RWM_ERR_ALREADY_MARKED, RWM_TEXT_BOTH, false,
     "作成中止：すでに埋め込みのある画像です"},
    {RWM_NOT_FOUND, RWM_NOT_FOUND, RWM_TEXT_BOTH, false, "透かしラベルが抽出されませんでした"},
    {RWM_LIST_NOT_REGISTERED, RWM_LIST_NOT_REGISTERED, RWM_TEXT_BOTH, false,
     "抽出された透かしラベルは、登録されていません"},
};

// Writes the text of `code` for `mode` (one of embedding or extracting)
// into buf (always terminated when size > 0).
inline void rwm_status_text(int code, rwm_text_mode mode, char* buf, size_t size) {
  if (size == 0) return;
  for (const rwm_text_row& row : RWM_STATUS_TEXTS) {
    if (code >= row.first && code <= row.last && (row.modes & mode) != 0) {
      if (row.shows_code)
        snprintf(buf, size, row.text, code);
      else
        snprintf(buf, size, "%s", row.text);
      return;
    }
  }
  snprintf(buf, size, RWM_TEXT_SYSTEM_ERROR, -1);
}
