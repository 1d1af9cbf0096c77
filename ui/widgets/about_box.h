// about_box.h - a program's about box: its icon beside the version lines,
// below them the notices of the libraries it carries (when it has any), and
// one button that closes it.
//
// With notices the box has a fixed size of 444 x 260: icon at (12, 12),
// lines from (56, 12), the notices as read-only text at (12, 52), the
// button at the bottom right. Without notices it is one row: the icon, the
// lines one under another, the button at the top right. Either is at
// least as wide as its title needs.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>

namespace ui {

struct AboutBoxText {
  QString title;
  QImage icon;
  QStringList lines;
  QString notices;  // empty: none; CR LF pairs become line breaks
  QString button;
  // Object names of the box and its controls (an empty name sets none).
  QString box_name;
  QString line_name;  // the first line's
  QString notices_name;
  QString button_name;
};

// The about box of an image program (sigilo, qtv): the title
// "<name>のバージョン情報", the one line "<name>　バージョン <version>", the
// icon, the notices, the button "閉じる", the box named "CAboutDlg". The
// program names the controls.
AboutBoxText ImageProgramAbout(const QString& name, const QString& version, const QImage& icon,
                               const QString& notices);

// The width a title bar needs to show `title` whole in `window`: the text in
// the bold face of the desktop's title-bar font (QFontDatabase::TitleFont)
// or of the window's font a quarter larger, whichever is wider, with six of
// that face's line heights for the window's icon and up to three buttons.
// The about box is never narrower.
int TitleBarWidth(const QWidget& window, const QString& title);

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(const AboutBoxText& text, QWidget* parent = nullptr);
};

}  // namespace ui
