// vwm_codes.cpp - the wizards' results and their texts.
#include "vwm_codes.h"

namespace sigilo {
namespace {

struct TextRow {
  VwmResult result;
  unsigned char lists;
  const char* text;
};

// The texts of the wizards' own codes; the engine's codes read from its
// table.
constexpr TextRow kTexts[] = {
    {VwmResult::stamped_cut, JVS_LIST_STAMPING, JVS_TEXT_CUT},
    {VwmResult::stamped_reencoded, JVS_LIST_STAMPING,
     "注意：JPEGを再圧縮して押しました。除去すると再圧縮した画像に戻ります"},
    {VwmResult::stamped_reencoded_cut, JVS_LIST_STAMPING,
     "注意：ｽﾀﾝﾌﾟの一部が欠け、JPEGを再圧縮して押しました。除去すると再圧縮した画像に戻ります"},
    {VwmResult::no_removal_program_written, JVS_LIST_STAMPING, "作成中止：ｽﾀﾝﾌﾟ除去exeの作成が失敗しました"},
    {VwmResult::bad_program_name, JVS_LIST_STAMPING, "作成中止：ｽﾀﾝﾌﾟ除去exeの名前が使えません"},
    {VwmResult::folder_lock, JVS_LIST_STAMPING, "作成中止：出力先ﾌｫﾙﾀﾞをﾛｯｸできませんでした"},
    {VwmResult::too_many_scans, JVS_LIST_BOTH,
     "作成中止：JPEGのｽｷｬﾝ数が多すぎます(壊れたﾌｧｲﾙの可能性があります)"},
    {VwmResult::too_large, JVS_LIST_BOTH, "作成中止：JPEGの画像ｻｲｽﾞがﾌｧｲﾙの大きさに比べて大きすぎます"},
};

}  // namespace

VwmResult FromEngine(int engine_code) {
  if (!jvs_is_success(engine_code)) return static_cast<VwmResult>(engine_code);
  return engine_code >= JVS_CUT ? VwmResult::stamped_cut : VwmResult::done;
}

bool IsStampDone(VwmResult r) {
  return r == VwmResult::done || r == VwmResult::stamped_cut || r == VwmResult::stamped_reencoded ||
         r == VwmResult::stamped_reencoded_cut;
}

std::string VwmResultText(VwmResult r, jvs_text_list list) {
  bool own = false;
  for (const TextRow& row : kTexts) {
    if (row.result != r) continue;
    if ((row.lists & list) != 0) return row.text;
    own = true;
  }
  char buf[256];
  // A wizard's code the list has no text for is no engine code either.
  jvs_result_text(own ? -1 : CodeOf(r), list, buf, sizeof buf);
  return buf;
}

}  // namespace sigilo
