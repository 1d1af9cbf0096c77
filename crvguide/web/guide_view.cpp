// guide_view.cpp - the view and its input watch.
#include "guide_view.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "custom_occ_manager.h"

namespace crvguide {

CGuideView::CGuideView(QWidget* parent) : QWebEngineView(parent) { setContextMenuPolicy(Qt::NoContextMenu); }

void CGuideView::SetSite(CCustomControlSite* site) {
  site_ = site;
  setPage(site);
}

bool CGuideView::event(QEvent* e) {
  // The engine draws into a child widget made when the page first shows;
  // watch every child for the user's input.
  if (e->type() == QEvent::ChildAdded) {
    QObject* child = static_cast<QChildEvent*>(e)->child();
    if (child->isWidgetType()) child->installEventFilter(this);
  }
  return QWebEngineView::event(e);
}

bool CGuideView::eventFilter(QObject* watched, QEvent* e) {
  if (site_) {
    switch (e->type()) {
      case QEvent::MouseButtonRelease:
        site_->NoteUserInput();
        break;
      case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) site_->NoteUserInput();
        break;
      }
      default:
        break;
    }
  }
  return QWebEngineView::eventFilter(watched, e);
}

}  // namespace crvguide
