// resizable_dlg.cpp - the resizable dialog base: anchored controls that follow
// the edges, and the size kept in the profile.
#include "resizable_dlg.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QResizeEvent>
#include <QScreen>

#include "key_store.h"
#include "shared_settings.h"

namespace ui {

AnchorRect ApplyAnchor(AnchorRect rc, int dx, int dy, unsigned flags) {
  if (flags & ANCHOR_STRETCH_RIGHT) {
    rc.right += dx;
  } else if (flags & ANCHOR_MOVE_RIGHT) {
    rc.left += dx;
    rc.right += dx;
  }
  if (flags & ANCHOR_STRETCH_DOWN) {
    rc.bottom += dy;
  } else if (flags & ANCHOR_MOVE_DOWN) {
    rc.top += dy;
    rc.bottom += dy;
  }
  return rc;
}

CResizableDlgBase::CResizableDlgBase(int nIDTemplate, platform::Profile* profile, QWidget* parent)
    : QDialog(parent), profile_(profile), m_nIDTemplate(nIDTemplate) {}

CResizableDlgBase::~CResizableDlgBase() = default;

void CResizableDlgBase::AddAnchor(QWidget* control, unsigned flags) {
  if ((flags & 0xFFFFu) == 0 || !control) return;
  m_anchors.push_back({control, flags});
}

// Showing stands for the dialog's creation: the size the derived class gave
// is the template size and the minimum, the current size is recorded, and
// the remembered size (if any) is applied; the resize event that follows
// moves the anchored controls.
void CResizableDlgBase::setVisible(bool visible) {
  if (visible && !isVisible() && m_minTrack.isEmpty()) {
    if (m_templateSize.isEmpty()) m_templateSize = size();
    m_minTrack = m_templateSize;
    setMinimumSize(m_minTrack);
    m_lastClient = size();
    setSizeGripEnabled(m_bShowGrip != 0);
    if (m_bSaveSize) restoreSavedSize();
  }
  QDialog::setVisible(visible);
}

void CResizableDlgBase::restoreSavedSize() {
  if (!profile_) return;
  int w = platform::read(*profile_, shared_settings::kDialogWidth);
  int h = platform::read(*profile_, shared_settings::kDialogHeight);
  if (w == 0 || h == 0) return;
  // The stored size is a client size; keep it within the screen's
  // available area (Qt raises it to the minimum by itself).
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (s) {
    const QSize avail = s->availableGeometry().size();
    w = qMin(w, avail.width());
    h = qMin(h, avail.height());
  }
  resize(qMax(w, 1), qMax(h, 1));
}

void CResizableDlgBase::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const QSize now = event->size();
  if (!m_lastClient.isEmpty() && now != m_lastClient) {
    m_bResized = 1;
    const int dx = now.width() - m_lastClient.width();
    const int dy = now.height() - m_lastClient.height();
    for (const Anchor& a : m_anchors) {
      if (!a.control) continue;
      const QRect g = a.control->geometry();
      AnchorRect r =
          ApplyAnchor({g.left(), g.top(), g.left() + g.width(), g.top() + g.height()}, dx, dy, a.flags);
      a.control->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
  }
  m_lastClient = now;
}

void CResizableDlgBase::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (event->spontaneous()) return;  // minimised by the window system
  if (m_bSaveSize && m_bResized && profile_ && m_lastClient.width() > 0 && m_lastClient.height() > 0) {
    platform::write(*profile_, shared_settings::kDialogWidth, width());
    platform::write(*profile_, shared_settings::kDialogHeight, height());
  }
  m_minTrack = QSize();
  m_lastClient = QSize();
  m_bResized = 0;
}

}  // namespace ui
