// resizable_dlg.h - base of the dialogs the user may resize.
//
// A derived dialog places its controls at fixed positions and gives the
// dialog its template size (resize) in its constructor, then names the
// controls that follow the dialog's edges with AddAnchor. The template size
// is the dialog's minimum. The first size a shown dialog gets only records
// it; every later size change moves and stretches the anchored controls by
// the change and marks the dialog resized. A resized dialog writes its
// client size to the profile ("Options", "Dialog Width"/"Dialog Height")
// when it is closed, and every dialog of the program that keeps
// m_bSaveSize on opens at that size (clamped to the screen), so they share
// one remembered size. The size grip is Qt's QSizeGrip.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QSize>

#include <vector>

namespace platform {
class Profile;
}

namespace ui {

// Anchor flags, any combination; 0 anchors nothing.
enum AnchorFlag : unsigned {
  ANCHOR_MOVE_RIGHT = 1,     // move right by the width change
  ANCHOR_MOVE_DOWN = 2,      // move down by the height change
  ANCHOR_STRETCH_RIGHT = 4,  // the right edge follows (before 1)
  ANCHOR_STRETCH_DOWN = 8,   // the bottom edge follows (before 2)
};

// A control rectangle, right and bottom exclusive.
struct AnchorRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const AnchorRect&) const = default;
};

// The rectangle of a control with the given flags after the client area
// changed by dx, dy.
AnchorRect ApplyAnchor(AnchorRect rc, int dx, int dy, unsigned flags);

class CResizableDlgBase : public QDialog {
 public:
  // profile: where the size is remembered; null remembers nothing.
  CResizableDlgBase(int nIDTemplate, platform::Profile* profile, QWidget* parent = nullptr);
  ~CResizableDlgBase() override;

  // Adds a control that follows the edges; flags whose low 16 bits are all
  // 0 add nothing.
  void AddAnchor(QWidget* control, unsigned flags);

  int templateId() const { return m_nIDTemplate; }
  bool isResized() const { return m_bResized != 0; }
  QSize minTrackSize() const { return m_minTrack; }

  // Switches a derived class may clear in its constructor.
  int m_bSaveSize = 1;  // remember the size in the profile
  int m_bShowGrip = 1;  // show the size grip

  void setVisible(bool visible) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;

  platform::Profile* profile() const { return profile_; }

 private:
  struct Anchor {
    QPointer<QWidget> control;
    unsigned flags;
  };

  void restoreSavedSize();

  platform::Profile* profile_;
  QSize m_templateSize;  // the size given before the first show
  QSize m_minTrack;      // the template size while shown, empty otherwise
  QSize m_lastClient;    // the client size last recorded
  int m_bResized = 0;
  std::vector<Anchor> m_anchors;
  int m_nIDTemplate;
};

}  // namespace ui
