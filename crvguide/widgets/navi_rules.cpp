// navi_rules.cpp - the described-button dialog's plain rules: the frame a
// control lies in, the child under a point, and the description tracker's
// moves and timer.
#include "navi_rules.h"

namespace crvguide {

int FindFrameIndex(QPoint centre, std::span<const QRect> frames) {
  for (size_t i = 0; i < frames.size(); ++i)
    if (frames[i].contains(centre)) return int(i);
  return -1;
}

int FindChildAt(std::span<const ChildProbe> zOrder, QRect client, QPoint point) {
  if (!client.contains(point)) return -1;
  for (size_t i = 0; i < zOrder.size(); ++i) {
    const ChildProbe& c = zOrder[i];
    if (!c.visible || !c.enabled || c.transparent) continue;
    if (c.rect.contains(point)) return int(i);
  }
  return -1;
}

void DescriptionTracker::Start() {
  host_.Describe(0);
  host_.SetTimer(kCursorTimer, kCursorInterval);
}

bool DescriptionTracker::AcceptMove(uint32_t tick) {
  // Unsigned difference: the count may wrap.
  if (uint32_t(tick - lastMove_) <= kMoveInterval) return false;
  lastMove_ = tick;
  return true;
}

void DescriptionTracker::Track(int index) {
  if (index == current_) return;
  current_ = index;
  host_.SetTimer(kDescriptionTimer, kDescriptionDelay);
}

void DescriptionTracker::OnTimer(int id) {
  if (id == kDescriptionTimer) {
    host_.KillTimer(kDescriptionTimer);
    host_.Describe(current_);
  } else if (id == kCursorTimer) {
    Track(host_.IndexAtCursor());
  }
}

}  // namespace crvguide
