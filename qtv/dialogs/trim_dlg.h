// trim_dlg.h - the crop dialog (104 "切り取り範囲"): the photo fitted into a
// crop window with a rectangle tracker over it that keeps the target's
// aspect and stays on the image.
//
// The range is kept as fractions of the turned photo (photo_item.h), so it
// survives any window size. The caller sets the public members, runs the
// dialog and, on OK, reads m_range; Cancel leaves m_range as it was given.
// The dialog remembers its own client size ("Trim Dialog Width"/"Trim
// Dialog Height" in "Options"), written at every close.
#pragma once

#include <QPoint>

#include <functional>
#include <string>

#include "image_static.h"
#include "photo_dialog_rules.h"
#include "photo_item.h"
#include "resizable_dlg.h"

class QPushButton;

namespace qtv {

// The rectangle tracker: a dotted frame, hatching inside, four corner
// handles of 10 pixels inside the frame, a minimum of 5 x 5. Qt has no
// tracker of its own; this one draws, hit-tests and corrects a drag.
class CTrimTracker {
 public:
  virtual ~CTrimTracker() = default;

  TrimRect m_rect;      // where the tracker is, window pixels
  double m_aspect = 0;  // target height / width
  TrimRect m_bound;     // the image rectangle

  // The four corners only.
  virtual unsigned GetHandleMask() const { return 15; }
  virtual void AdjustRect(int hit, TrimRect& rect) const { AdjustTrackerRect(hit, rect, m_aspect, m_bound); }
  int HitTest(QPoint point) const { return TrackerHitTest(m_rect, point.x(), point.y()); }
  // The rectangle a drag of `hit` by (dx, dy) from `start` gives, corrected.
  TrimRect Dragged(int hit, const TrimRect& start, int dx, int dy) const;
  void Draw(QPainter& painter) const;
  // The cursor of a hit (diagonal sizes for the corners, moving inside).
  static Qt::CursorShape CursorFor(int hit);
};

// The crop window: the photo as an image static with the tracker over it.
class CTrimWnd : public ui::CImageStatic {
 public:
  explicit CTrimWnd(QWidget* parent = nullptr);

  void SetTarget(int target_width, int target_height);
  void SetSource(int width, int height, int rotation);
  void SetRange(const TrimRange& range) { m_range = range; }
  const TrimRange& Range() const { return m_range; }
  // Shows the image (natural size, centred) and fits the tracker; a null
  // image clears the window and leaves no tracker.
  void SetImage(const dImage* img);

  bool hasTracker() const { return m_bTracker; }
  const CTrimTracker& tracker() const { return m_tracker; }
  const TrimRect& imageRect() const { return m_rcImage; }

 protected:
  void drawOverlay(QPainter& painter) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void FitTracker();

  double m_aspect = 0.75;
  int m_nTargetWidth = 96, m_nTargetHeight = 72;
  int m_nSourceWidth = 96, m_nSourceHeight = 72;
  int m_nRotation = 0;
  TrimRange m_range;
  CTrimTracker m_tracker;
  TrimRect m_rcImage;
  bool m_bTracker = false;
  int m_nDragHit = kHitNothing;
  QPoint m_ptDrag;
  TrimRect m_rcDragStart;
};

class CTrimDlg : public ui::CResizableDlgBase {
 public:
  static constexpr int IDD = 104;
  static constexpr int IDC_TRIM_WND = 1035;

  CTrimDlg(platform::Profile* profile, QWidget* parent = nullptr);

  // Set by the caller before the dialog is shown.
  std::string m_strPath;
  int m_nRotation = 0;
  int m_nColorMode = COLOR_MODE_332;
  int m_nTargetWidth = 96, m_nTargetHeight = 72;
  int m_nSourceWidth = -1, m_nSourceHeight = -1;
  TrimRange m_range;
  // Remember the dialog's size under its own keys.
  bool m_bSaveTrimSize = true;
  // Help ("ヘルプ"): the dialog's help id goes here when set.
  std::function<void(uint32_t)> onHelp;

  CTrimWnd* TrimWnd() const { return m_wndTrim; }
  QPushButton* OkButton() const { return m_btnOk; }
  void setVisible(bool visible) override;
  void accept() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void OnInitDialog();
  void LoadPreview();

  CTrimWnd* m_wndTrim;
  QPushButton* m_btnOk;
  bool m_bInitialised = false;
};

}  // namespace qtv
