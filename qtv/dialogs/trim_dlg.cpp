// trim_dlg.cpp - the crop dialog, its crop window and tracker.
#include "trim_dlg.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

#include "dimageop.h"
#include "image_file.h"
#include "key_store.h"
#include "photo_image.h"
#include "photo_previews.h"
#include "qtv_settings.h"

namespace qtv {

// --- tracker -------------------------------------------------------------------

TrimRect CTrimTracker::Dragged(int hit, const TrimRect& start, int dx, int dy) const {
  // Every case offsets the rectangle from the press, not the current one, so (dx, dy) is the total
  // move since the press; a top-left drag of (+4, -2) from {10, 10, 110, 85} gives {14, 8, 110,
  // 85} before correction.
  TrimRect r = start;
  switch (hit) {
    case kHitTopLeft:
      r.left += dx;
      r.top += dy;
      break;
    case kHitTopRight:
      r.right += dx;
      r.top += dy;
      break;
    case kHitBottomRight:
      r.right += dx;
      r.bottom += dy;
      break;
    case kHitBottomLeft:
      r.left += dx;
      r.bottom += dy;
      break;
    case kHitMiddle:
      r.left += dx;
      r.right += dx;
      r.top += dy;
      r.bottom += dy;
      break;
    // An unknown hit returns the start unchanged and skips the correction.
    default:
      return r;
  }
  // AdjustRect passes the hit, the aspect and the image bound to AdjustTrackerRect, so every drag
  // result is corrected the same way.
  AdjustRect(hit, r);
  return r;
}

void CTrimTracker::Draw(QPainter& painter) const {
  const QRect r(m_rect.left, m_rect.top, m_rect.width(), m_rect.height());
  // An empty rectangle draws nothing, neither hatching nor handles.
  if (r.isEmpty()) return;
  painter.setBrush(QBrush(Qt::black, Qt::BDiagPattern));
  painter.setPen(Qt::NoPen);
  painter.drawRect(r);
  QPen dotted(Qt::black, 1, Qt::DotLine);
  painter.setPen(dotted);
  painter.setBrush(Qt::NoBrush);
  // The dotted frame is pulled in by one pixel on the right and bottom so the one-pixel pen stays
  // inside the hatched area.
  painter.drawRect(r.adjusted(0, 0, -1, -1));
  const int s = kTrackerHandleSize;
  const unsigned mask = GetHandleMask();
  // Handles sit inside the frame, and corner i answers to bit i of the mask: top-left, top-right,
  // bottom-right, bottom-left; with s of 10 and a right edge at 110, the right handles start at x
  // 100.
  const QPoint corners[4] = {{m_rect.left, m_rect.top},
                             {m_rect.right - s, m_rect.top},
                             {m_rect.right - s, m_rect.bottom - s},
                             {m_rect.left, m_rect.bottom - s}};
  for (int i = 0; i < 4; ++i)
    if (mask & (1u << i)) painter.fillRect(QRect(corners[i], QSize(s, s)), Qt::black);
}

Qt::CursorShape CTrimTracker::CursorFor(int hit) {
  switch (hit) {
    case kHitTopLeft:
    case kHitBottomRight:
      return Qt::SizeFDiagCursor;
    case kHitTopRight:
    case kHitBottomLeft:
      return Qt::SizeBDiagCursor;
    case kHitMiddle:
      return Qt::SizeAllCursor;
    default:
      return Qt::ArrowCursor;
  }
}

// --- crop window -------------------------------------------------------------------

CTrimWnd::CTrimWnd(QWidget* parent) : ui::CImageStatic(parent) { setMouseTracking(true); }

void CTrimWnd::SetTarget(int tw, int th) {
  m_nTargetWidth = tw;
  m_nTargetHeight = th;
  // Height over width, so 96 x 72 gives 0.75; a width of zero or less gives 0, and the tracker
  // gets the same value for its corrections.
  m_aspect = tw > 0 ? double(th) / double(tw) : 0;
  m_tracker.m_aspect = m_aspect;
}

void CTrimWnd::SetSource(int width, int height, int rotation) {
  m_nSourceWidth = width;
  m_nSourceHeight = height;
  m_nRotation = rotation;
}

void CTrimWnd::SetImage(const dImage* img) {
  // FitTracker reads the target, source and range, so SetTarget, SetSource and SetRange must come
  // first, as OnInitDialog does.
  ui::CImageStatic::SetImage(img);
  FitTracker();
  update();
}

void CTrimWnd::FitTracker() {
  // Cleared first so that any early return leaves no tracker drawn or hit-tested.
  m_bTracker = false;
  if (!hasImage()) return;
  const QRect d = destRect();
  m_rcImage = TrimRect{d.left(), d.top(), d.left() + d.width(), d.top() + d.height()};
  if (m_rcImage.width() <= 0 || m_rcImage.height() <= 0) return;
  int rw, rh;
  // A source size of zero or less falls back to 96 x 72 before it is turned by the rotation.
  RotatedSize(m_nSourceWidth > 0 ? m_nSourceWidth : 96, m_nSourceHeight > 0 ? m_nSourceHeight : 72,
              m_nRotation, &rw, &rh);
  // The given range is kept only if TrimRangeKept accepts it for the turned size and target;
  // otherwise a default range is built from the image rectangle, the aspect and the turned size.
  if (!TrimRangeKept(m_range, rw, rh, m_nTargetWidth, m_nTargetHeight))
    m_range = DefaultTrimRange(m_rcImage.width(), m_rcImage.height(), m_aspect, rw, rh);
  m_tracker.m_rect = RangeToRect(m_range, m_rcImage);
  m_tracker.m_bound = m_rcImage;
  m_bTracker = true;
}

void CTrimWnd::drawOverlay(QPainter& painter) {
  if (!m_bTracker) return;
  // Save and restore keep the tracker's brush and pen from reaching later painting.
  painter.save();
  m_tracker.Draw(painter);
  painter.restore();
}

void CTrimWnd::mousePressEvent(QMouseEvent* event) {
  if (m_bTracker && event->button() == Qt::LeftButton) {
    const int hit = m_tracker.HitTest(event->position().toPoint());
    // A negative hit is a miss; only a hit starts a drag, recording the press point and the
    // rectangle so later moves work from the total offset.
    if (hit >= 0) {
      m_nDragHit = hit;
      m_ptDrag = event->position().toPoint();
      m_rcDragStart = m_tracker.m_rect;
    }
  }
  ui::CImageStatic::mousePressEvent(event);
}

void CTrimWnd::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // During a drag each move is rebuilt from the start rectangle, so corrections never pile up;
  // otherwise the cursor shows what a press would grab.
  if (m_nDragHit >= 0) {
    m_tracker.m_rect =
        m_tracker.Dragged(m_nDragHit, m_rcDragStart, p.x() - m_ptDrag.x(), p.y() - m_ptDrag.y());
    update();
  } else {
    setCursor(m_bTracker ? CTrimTracker::CursorFor(m_tracker.HitTest(p)) : Qt::ArrowCursor);
  }
  ui::CImageStatic::mouseMoveEvent(event);
}

void CTrimWnd::mouseReleaseEvent(QMouseEvent* event) {
  if (m_nDragHit >= 0 && event->button() == Qt::LeftButton) {
    const QPoint p = event->position().toPoint();
    m_tracker.m_rect =
        m_tracker.Dragged(m_nDragHit, m_rcDragStart, p.x() - m_ptDrag.x(), p.y() - m_ptDrag.y());
    m_nDragHit = kHitNothing;
    // The range is rewritten only when the rectangle moved, so a click without a move leaves the
    // stored range untouched.
    if (!(m_tracker.m_rect == m_rcDragStart)) RectToRange(m_tracker.m_rect, m_rcImage, m_range);
    update();
  }
  ui::CImageStatic::mouseReleaseEvent(event);
}

// --- dialog ---------------------------------------------------------------------------

CTrimDlg::CTrimDlg(platform::Profile* profile, QWidget* parent)
    : ui::CResizableDlgBase(IDD, profile, parent) {
  // The base's shared size is not used: this dialog keeps its own.
  m_bSaveSize = 0;
  setWindowTitle(QStringLiteral("切り取り範囲"));
  resize(400, 340);
  m_wndTrim = new CTrimWnd(this);
  m_wndTrim->setObjectName(QString::number(IDC_TRIM_WND));
  m_wndTrim->setGeometry(8, 8, 384, 288);
  m_btnOk = new QPushButton(QStringLiteral("設定(&S)"), this);
  m_btnOk->setObjectName(QStringLiteral("IDOK"));
  m_btnOk->setDefault(true);
  m_btnOk->setGeometry(8, 306, 96, 26);
  auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
  cancel->setObjectName(QStringLiteral("IDCANCEL"));
  cancel->setGeometry(112, 306, 96, 26);
  auto* help = new QPushButton(QStringLiteral("ヘルプ"), this);
  help->setObjectName(QStringLiteral("IDHELP"));
  help->setGeometry(296, 306, 96, 26);
  connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, [this] {
    // The help id is 0x20000 plus IDD, so 131176 for 104.
    if (onHelp) onHelp(0x20000u + IDD);
  });
  // The crop window stretches with the dialog, OK and Cancel follow the bottom edge, Help follows
  // the bottom-right corner.
  AddAnchor(m_wndTrim, ui::ANCHOR_STRETCH_RIGHT | ui::ANCHOR_STRETCH_DOWN);
  AddAnchor(m_btnOk, ui::ANCHOR_MOVE_DOWN);
  AddAnchor(cancel, ui::ANCHOR_MOVE_DOWN);
  AddAnchor(help, ui::ANCHOR_MOVE_RIGHT | ui::ANCHOR_MOVE_DOWN);
}

void CTrimDlg::setVisible(bool visible) {
  // Worked out before showing, since isVisible is true afterwards; the set-up runs once, after the
  // dialog is shown, so the crop window already has its real size.
  const bool first = visible && !isVisible() && !m_bInitialised;
  ui::CResizableDlgBase::setVisible(visible);
  if (first) OnInitDialog();
}

void CTrimDlg::OnInitDialog() {
  if (m_bSaveTrimSize && profile()) {
    const int w = platform::read(*profile(), qtv_settings::kTrimDialogWidth);
    const int h = platform::read(*profile(), qtv_settings::kTrimDialogHeight);
    // A stored size is used only when both values are non-zero.
    if (w != 0 && h != 0) resize(qMax(w, 1), qMax(h, 1));
  }
  m_wndTrim->SetTarget(m_nTargetWidth, m_nTargetHeight);
  m_wndTrim->SetSource(m_nSourceWidth, m_nSourceHeight, m_nRotation);
  m_wndTrim->SetRange(m_range);
  m_bInitialised = true;
  LoadPreview();
}

void CTrimDlg::LoadPreview() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The preview fits the crop window less 10 pixels each way, so 384 x 288 gives 374 x 278; a
  // window too small for that gives a null image, which clears the window and leaves no tracker.
  const int w = m_wndTrim->width() - 10, h = m_wndTrim->height() - 10;
  DirectPtr img;
  if (w > 0 && h > 0)
    img.reset(LoadImageFitted(m_strPath, w, h, Fit::always, m_nRotation, nullptr, &LoadMetafileImage));
  // Colour modes other than these two get a monochrome preview; if that conversion fails, the
  // colour image stays.
  if (img && m_nColorMode != COLOR_MODE_332 && m_nColorMode != COLOR_MODE_ADAPTIVE) {
    DirectPtr grey(dPVSMonochromeImage(img.get()));
    if (grey) img = std::move(grey);
  }
  m_wndTrim->SetImage(img.get());
  QApplication::restoreOverrideCursor();
}

void CTrimDlg::resizeEvent(QResizeEvent* event) {
  ui::CResizableDlgBase::resizeEvent(event);
  if (!m_bInitialised) return;
  const TrimRange& r = m_wndTrim->Range();
  // Before set-up, or while every side of the range is zero, a resize does not reload the preview.
  if (r.left == 0 && r.right == 0 && r.top == 0 && r.bottom == 0) return;
  LoadPreview();
}

void CTrimDlg::hideEvent(QHideEvent* event) {
  ui::CResizableDlgBase::hideEvent(event);
  // Hides that come from the window system, or with size saving off or no profile, write nothing.
  if (event->spontaneous() || !m_bSaveTrimSize || !profile()) return;
  platform::write(*profile(), qtv_settings::kTrimDialogWidth, width());
  platform::write(*profile(), qtv_settings::kTrimDialogHeight, height());
}

void CTrimDlg::accept() {
  // The range is copied back only on OK; reject leaves m_range as the caller set it.
  m_range = m_wndTrim->Range();
  QDialog::accept();
}

}  // namespace qtv
