// status_texts.h - texts of the main frame's two information panes.
//
// Both are asked for at idle time; with no document the pane keeps what it
// shows (no text is returned).
#pragma once

#include <optional>
#include <string>

namespace sigilo {

class CQZutilDoc;

// Pane 32775: the frame size setting, "画像表示枠 128 x 128" (154), "... 256 x
// 256" (155) or "... 512 x 512" (156).
std::optional<std::string> FrameSizePaneText(const CQZutilDoc* doc);

// Pane 32776: "幅 %d × 高さ %d" (159) for the image under the mouse pointer
// when both sides are non-zero; otherwise the blank text of string 32776.
std::optional<std::string> ImageSizePaneText(const CQZutilDoc* doc);

}  // namespace sigilo
