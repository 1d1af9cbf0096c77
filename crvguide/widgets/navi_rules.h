// navi_rules.h - the rules of the described-button dialog, as plain code:
// which frame a control lies in, which child is under a point, and when a
// description changes.
#pragma once

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <span>

namespace crvguide {

// The first frame (in table order) whose rectangle holds `centre`; -1 when
// none does.
int FindFrameIndex(QPoint centre, std::span<const QRect> frames);

// A child of the dialog as the lookup sees it.
struct ChildProbe {
  QRect rect;  // in dialog coordinates
  bool visible = true;
  bool enabled = true;
  bool transparent = false;  // transparent for the mouse
};

// The child under `point`: children are searched in z order (topmost
// first), hidden, disabled and mouse-transparent ones skipped; -1 when the
// point lies outside `client` or on no such child. (Searching again with
// hidden and disabled children included only ever happens outside the
// dialog, where it finds nothing either.)
int FindChildAt(std::span<const ChildProbe> zOrder, QRect client, QPoint point);

// Follows the mouse for the dialog's description. The host runs timers by
// id and shows descriptions.
class DescriptionTracker {
 public:
  static constexpr int kDescriptionTimer = 3406;
  static constexpr int kDescriptionDelay = 100;  // ms
  static constexpr int kCursorTimer = 3407;
  static constexpr int kCursorInterval = 500;    // ms
  static constexpr uint32_t kMoveInterval = 10;  // ms between handled moves

  class Host {
   public:
    virtual ~Host() = default;
    virtual void SetTimer(int id, int ms) = 0;
    virtual void KillTimer(int id) = 0;
    virtual void Describe(int index) = 0;
    // The description index under the cursor now.
    virtual int IndexAtCursor() = 0;
  };

  explicit DescriptionTracker(Host& host) : host_(host) {}

  // Shows description 0 and starts the cursor timer.
  void Start();
  // Whether a mouse move at `tick` (a steady millisecond count) is handled:
  // more than 10 ms after the last handled one.
  bool AcceptMove(uint32_t tick);
  // The index under the mouse: a new one becomes current and (re)starts
  // the description timer.
  void Track(int index);
  // The description timer shows the current index once; the cursor timer
  // tracks the cursor.
  void OnTimer(int id);

  int current() const { return current_; }

 private:
  Host& host_;
  int current_ = 0;
  uint32_t lastMove_ = 0;
};

}  // namespace crvguide
