// Result texts of the visible-stamp codes, as the watermark tool's stamping
// and removal lists show them and the removal program prints them. One
// table for every program; a code not listed for a list reads as a system
// error with -1. Plain data and one formatting function, so the removal
// program carries it without anything from the C++ run-time.
#pragma once

#include <cstddef>
#include <cstdio>

#include "jvs_codes.h"

// Codes of the programs that read and write removal programs (jvs-tool,
// the removal program, the watermark tool's wizards), beside the engine's:
// an image without a usable removal program (no key record behind it), and
// a picture name a key record cannot keep (or a kept name that is no plain
// file name: the engine's 201 for a name, told apart from an unreadable
// image). The watermark tool's own codes are its wizards' (vwm_codes.h).
inline constexpr int JVS_NO_REMOVAL_PROGRAM = 2001;
inline constexpr int JVS_BAD_NAME = 2002;

// Which list a row belongs to.
enum jvs_text_list : unsigned char {
  JVS_LIST_STAMPING = 1,
  JVS_LIST_REMOVAL = 2,
  JVS_LIST_BOTH = 3,
};

struct jvs_text_row {
  int code;
  unsigned char lists;
  bool shows_code;  // the text carries the code through its "%d"
  const char* text;
};

inline constexpr char JVS_TEXT_SYSTEM_ERROR[] = "作成中止：ｼｽﾃﾑｴﾗｰ: %d";
inline constexpr char JVS_TEXT_CUT[] = "注意：押した透かしｽﾀﾝﾌﾟの一部が欠けています";
inline constexpr char JVS_TEXT_POOR_IMAGE[] = "作成中止：画像に十分な画像情報が含まれていません";
inline constexpr char JVS_TEXT_DAT_WRITE[] = "作成中止：出力DATの書込に失敗しました";

inline constexpr jvs_text_row JVS_RESULT_TEXTS[] = {
    // Success reads "作成完了" in both lists (the removal list writes it
    // for a restored image).
    {JVS_OK, JVS_LIST_BOTH, false, "作成完了"},
    {JVS_CUT, JVS_LIST_REMOVAL, false, JVS_TEXT_CUT},
    {JVS_NOMEM, JVS_LIST_BOTH, true, JVS_TEXT_SYSTEM_ERROR},
    {JVS_NOT_STARTED, JVS_LIST_BOTH, true, JVS_TEXT_SYSTEM_ERROR},
    {JVS_ALREADY_STARTED, JVS_LIST_BOTH, true, JVS_TEXT_SYSTEM_ERROR},
    {JVS_BAD_PARAMS, JVS_LIST_BOTH, true, JVS_TEXT_SYSTEM_ERROR},
    {JVS_DAT_NOMEM, JVS_LIST_BOTH, true, JVS_TEXT_SYSTEM_ERROR},
    {JVS_CANNOT_OPEN, JVS_LIST_BOTH, false, "作成中止：画像ﾌｧｲﾙの読み込みに失敗しました"},
    {JVS_UNSUPPORTED, JVS_LIST_BOTH, false, "作成中止：ｻﾎﾟｰﾄされていないJPEGﾌｫｰﾏｯﾄ"},
    {JVS_MISMATCH, JVS_LIST_BOTH, false, "作成中止：透かしｽﾀﾝﾌﾟが押されていない画像ﾌｧｲﾙです"},
    {JVS_NO_BLOCK, JVS_LIST_BOTH, false, "作成中止：透かしｽﾀﾝﾌﾟが適していません"},
    {JVS_ALL_BLOCKS, JVS_LIST_BOTH, false, "作成中止：透かしｽﾀﾝﾌﾟがJPEG画像を覆いました"},
    {JVS_NO_COMPONENT, JVS_LIST_BOTH, false, JVS_TEXT_POOR_IMAGE},
    {JVS_COLOUR_MODEL, JVS_LIST_BOTH, false, JVS_TEXT_POOR_IMAGE},
    {JVS_NO_CONTRAST, JVS_LIST_BOTH, false, "作成中止：透かしスタンプを押すことができません"},
    {JVS_NO_CODE, JVS_LIST_BOTH, false, "作成中止：JPEG作成に失敗しました"},
    {JVS_IN_PATH_EMPTY, JVS_LIST_BOTH, false, "作成中止：入力JPEGの指定なし"},
    {JVS_OUT_PATH_EMPTY, JVS_LIST_BOTH, false, "作成中止：出力JPEGの指定なし"},
    {JVS_STAMP_PATH_EMPTY, JVS_LIST_BOTH, false, "作成中止：入力BMPの指定なし"},
    {JVS_DAT_PATH_EMPTY, JVS_LIST_BOTH, false, "作成中止：入力DATの指定なし"},
    {JVS_BAD_DENSITY, JVS_LIST_BOTH, false, "作成中止：入力ﾊﾟﾗﾒｰﾀｴﾗｰ(DEEP)"},
    {JVS_BAD_POSITION, JVS_LIST_BOTH, false, "作成中止：入力ﾊﾟﾗﾒｰﾀｴﾗｰ(POSITION)"},
    {JVS_BAD_COLOUR, JVS_LIST_BOTH, false, "作成中止：入力ﾊﾟﾗﾒｰﾀｴﾗｰ(COLOR)"},
    {JVS_BAD_ZOOM, JVS_LIST_BOTH, false, "作成中止：入力ﾊﾟﾗﾒｰﾀｴﾗｰ(ZOOM)"},
    {JVS_STAMP_OPEN, JVS_LIST_BOTH, false, "作成中止：入力BMPの読み込みに失敗しました"},
    {JVS_STAMP_DEPTH, JVS_LIST_BOTH, false, "作成中止：入力BMPが白黒ではありません"},
    {JVS_WRITE_JPEG, JVS_LIST_BOTH, false, "作成中止：出力画像ﾌｧｲﾙの書込に失敗しました"},
    {JVS_DAT_READ, JVS_LIST_BOTH, false, "作成中止：入力DATの読み込みに失敗しました"},
    {JVS_DAT_WRITE, JVS_LIST_BOTH, false, JVS_TEXT_DAT_WRITE},
    {JVS_DAT_SIZE, JVS_LIST_BOTH, false, JVS_TEXT_DAT_WRITE},
    {JVS_NO_REMOVAL_PROGRAM, JVS_LIST_REMOVAL, false, "作成中止：ｽﾀﾝﾌﾟを除去できませんでした"},
    {JVS_BAD_NAME, JVS_LIST_BOTH, false, "作成中止：画像ﾌｧｲﾙの名前が使えません"},
};

// Writes the text of `code` in `list` into buf (always terminated when
// size > 0).
inline void jvs_result_text(int code, jvs_text_list list, char* buf, size_t size) {
  if (size == 0) return;
  for (const jvs_text_row& row : JVS_RESULT_TEXTS) {
    if (row.code == code && (row.lists & list) != 0) {
      if (row.shows_code)
        snprintf(buf, size, row.text, code);
      else
        snprintf(buf, size, "%s", row.text);
      return;
    }
  }
  snprintf(buf, size, JVS_TEXT_SYSTEM_ERROR, -1);
}
