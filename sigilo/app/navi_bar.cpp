/*
 * Builds the welcome tool window over the frame: caption 187, the welcome picture, and a check box
 * tied to "NaviBar" in "Settings". The box starts checked when that entry is 0, and toggling it
 * writes 0 or 1 at once. CenterOver sizes the window and centres it over a given rectangle.
 */
#include "navi_bar.h"

#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "key_store.h"
#include "sigilo_menus.h"
#include "sigilo_strings.h"

namespace sigilo {

CNaviBar::CNaviBar(platform::Profile& profile, QWidget* frame)
    : QWidget(frame, Qt::Tool), profile_(profile) {
  setWindowTitle(QString::fromUtf8(LoadString(187).data(), LoadString(187).size()));
  setObjectName(QStringLiteral("CNaviBar"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  auto* picture = new QLabel(this);
  picture->setPixmap(QPixmap::fromImage(welcome_picture()));
  layout->addWidget(picture);
  check_ = new QCheckBox(QString::fromUtf8("次回の起動時に表示しない"), this);
  layout->addWidget(check_);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  InitCheck();
  connect(check_, &QCheckBox::toggled, this, &CNaviBar::OnDontShowAgain);
}

void CNaviBar::InitCheck() {
  // With the signal blocked, setting the initial state never writes the profile back.
  const QSignalBlocker block(check_);
  check_->setChecked(profile_.get_int("Settings", "NaviBar", 1) == 0);
}

void CNaviBar::OnDontShowAgain(bool checked) { profile_.write_int("Settings", "NaviBar", checked ? 0 : 1); }

void CNaviBar::CenterOver(const QRect& f) {
  adjustSize();
  // Centring example: over a frame at 0,0 sized 800x600, a 400x300 window moves to 200,150.
  const QSize s = frameGeometry().size().isValid() ? frameGeometry().size() : sizeHint();
  move(f.left() + (f.width() - s.width()) / 2, f.top() + (f.height() - s.height()) / 2);
}

}  // namespace sigilo
