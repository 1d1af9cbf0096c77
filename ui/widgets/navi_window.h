// navi_window.h - the floating welcome window of a program's main frame.
//
// A small tool window over the frame: the program's caption, its welcome
// picture on white and the check box "次回の起動時に表示しない", tied to
// "NaviBar" of "Settings" (1 shows the window at start).
#pragma once

#include <QImage>
#include <QWidget>

class QCheckBox;
namespace platform {
class Profile;
}

namespace ui {

class CNaviBar : public QWidget {
  Q_OBJECT
 public:
  // `check_id` names the check box (its object name, for context help).
  CNaviBar(platform::Profile& profile, QWidget* frame, const QString& caption, const QImage& picture,
           int check_id);

  // Checks the box when "NaviBar" is 0.
  void InitCheck();
  // Places the window centred over the frame's outer rectangle.
  void CenterOver(const QRect& frame_rect);
  QCheckBox* check_box() const { return check_; }

 private:
  void OnDontShowAgain(bool checked);
  platform::Profile& profile_;
  QCheckBox* check_ = nullptr;
};

}  // namespace ui
