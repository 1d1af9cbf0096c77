// navi_dialog.h - CNaviDialog: the base of crvguide's dialogs of large
// skinned buttons grouped in rounded frames, with a description area that
// explains the control under the mouse.
//
// A derived dialog places its controls as a dialog template would, every
// control a direct child of the dialog, each named by its id
// (SetItemId), and supplies two tables: the ids of its frame markers and
// of its buttons (at most 8, ending at the first 0). Showing the dialog the
// first time initialises it: controls whose centre lies in a frame are
// marked, the markers are hidden and rounded frames painted in their
// place, the buttons are replaced by CSkinButtons (button i gets image i),
// controls are coloured from the scheme and the mouse is followed.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <set>
#include <span>

#include "hover_button.h"
#include "navi_rules.h"

class QTimer;

namespace crvguide {

class CSkinButton;

class CNaviDialog : public QDialog, protected DescriptionTracker::Host {
 public:
  static constexpr int kDefaultTextId = 28428;
  static constexpr int kDefaultPictureId = 28427;
  static constexpr int kMaxButtons = 8;
  static constexpr int kFrameCorner = 6;

  explicit CNaviDialog(QWidget* parent = nullptr);
  ~CNaviDialog() override;

  // The id of a control of the dialog; -1 (a static without an id) when it
  // has none.
  static void SetItemId(QWidget* control, int id);
  static int ItemId(const QObject* control);
  QWidget* GetDlgItem(int id) const;

  // The description of a control id, 0 when it has none.
  int FindDescriptionIndex(int controlId) const;
  // Shows a description record in the text control (and its picture in the
  // picture control, when there is one); false when no record has that index.
  bool ShowDescription(int index);
  // The description of the control at a point in dialog coordinates.
  void TrackCursor(QPoint point);
  void OnDescriptionTimer();
  void SetDescriptionControls(int textId, int pictureId);

  // Seams: a steady millisecond count and the cursor position (global).
  void setTickSource(std::function<uint32_t()> tick) { tick_ = std::move(tick); }
  void setCursorSource(std::function<QPoint()> cursor) { cursor_ = std::move(cursor); }

  bool IsInsideFrame(const QWidget* control) const { return insideFrame_.count(control) != 0; }
  CSkinButton* Button(int position) const;
  int CurrentDescription() const { return tracker_.current(); }
  const ImageList& ButtonImages() const { return images_; }

 protected:
  virtual std::span<const int> FrameTable() const = 0;
  virtual std::span<const int> ButtonTable() const = 0;
  virtual void SetupDescriptions() {}
  virtual void SubclassButtons();
  virtual CSkinButton* CreateButton(int id);
  virtual bool IsLargeButton(int id) const;
  virtual void OnInitDialog();
  // A click of a button of the button table.
  virtual void OnCommand(int /*id*/) {}

  // Description records and the map from control id to record.
  void AddDescription(int index, const QString& text, const QImage& picture = QImage());
  void MapDescription(int controlId, int index);
  // The button images; button i shows image i once this holds images.
  void SetButtonImages(ImageList images);

  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  // DescriptionTracker::Host
  void SetTimer(int id, int ms) override;
  void KillTimer(int id) override;
  int IndexAtCursor() override;
  void Describe(int index) override { ShowDescription(index); }

 private:
  struct Description {
    QString text;
    QImage picture;
  };
  // The description index of the control at a point in dialog coordinates.
  int IndexAt(QPoint point) const;
  void ApplyColors();
  void WatchChildren();

  bool initialised_ = false;
  std::set<const QWidget*> insideFrame_;
  std::array<CSkinButton*, kMaxButtons> buttons_{};
  std::map<int, int> descriptionIndex_;
  std::map<int, Description> descriptions_;
  int textId_ = 0, pictureId_ = 0;
  ImageList images_;
  DescriptionTracker tracker_;
  std::map<int, QTimer*> timers_;
  std::function<uint32_t()> tick_;
  std::function<QPoint()> cursor_;
};

}  // namespace crvguide
