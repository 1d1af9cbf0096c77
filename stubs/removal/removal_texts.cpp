// removal_texts.cpp - code to text table of the removal program. Codes not
// in the table read as a system error with -1, as in the watermark tool.
#include "removal_texts.h"

#include <cstdio>

namespace removal {
namespace {

struct CodeText {
  int code;
  const char* text;
};

constexpr const char kSystemError[] = "作成中止：ｼｽﾃﾑｴﾗｰ: %d";

constexpr CodeText kTexts[] = {
    {0, "作成完了"},
    {251, "注意：押した透かしｽﾀﾝﾌﾟの一部が欠けています"},
    {103, kSystemError},
    {104, kSystemError},
    {105, kSystemError},
    {106, kSystemError},
    {1050, kSystemError},
    {201, "作成中止：画像ﾌｧｲﾙの読み込みに失敗しました"},
    {202, "作成中止：ｻﾎﾟｰﾄされていないJPEGﾌｫｰﾏｯﾄ"},
    {203, "作成中止：透かしｽﾀﾝﾌﾟが押されていない画像ﾌｧｲﾙです"},
    {204, "作成中止：透かしｽﾀﾝﾌﾟが適していません"},
    {205, "作成中止：透かしｽﾀﾝﾌﾟがJPEG画像を覆いました"},
    {206, "作成中止：画像に十分な画像情報が含まれていません"},
    {209, "作成中止：画像に十分な画像情報が含まれていません"},
    {207, "作成中止：透かしスタンプを押すことができません"},
    {208, "作成中止：JPEG作成に失敗しました"},
    {1010, "作成中止：入力JPEGの指定なし"},
    {1011, "作成中止：出力JPEGの指定なし"},
    {1012, "作成中止：入力BMPの指定なし"},
    {1013, "作成中止：入力DATの指定なし"},
    {1014, "作成中止：入力ﾊﾟﾗﾒｰﾀｴﾗｰ(DEEP)"},
    {1015, "作成中止：入力ﾊﾟﾗﾒｰﾀｴﾗｰ(POSITION)"},
    {1016, "作成中止：入力ﾊﾟﾗﾒｰﾀｴﾗｰ(COLOR)"},
    {1017, "作成中止：入力ﾊﾟﾗﾒｰﾀｴﾗｰ(ZOOM)"},
    {1020, "作成中止：入力BMPの読み込みに失敗しました"},
    {1021, "作成中止：入力BMPが白黒ではありません"},
    {1030, "作成中止：出力画像ﾌｧｲﾙの書込に失敗しました"},
    {1040, "作成中止：入力DATの読み込みに失敗しました"},
    {1041, "作成中止：出力DATの書込に失敗しました"},
    {1042, "作成中止：出力DATの書込に失敗しました"},
    {kNoKeyRecord, "作成中止：ｽﾀﾝﾌﾟを除去できませんでした"},
};

}  // namespace

void result_text(int code, char* buf, size_t buf_size) {
  if (buf_size == 0) return;
  for (const CodeText& row : kTexts) {
    if (row.code == code) {
      if (row.text == kSystemError)
        snprintf(buf, buf_size, kSystemError, code);
      else
        snprintf(buf, buf_size, "%s", row.text);
      return;
    }
  }
  snprintf(buf, buf_size, kSystemError, -1);
}

}  // namespace removal
