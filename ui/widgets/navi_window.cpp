// navi_window.cpp - the floating welcome window over a program's main frame
// and its "do not show again" check box.
#include "navi_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "key_store.h"
#include "shared_settings.h"

namespace ui {

CNaviBar::CNaviBar(platform::Profile& profile, QWidget* frame, const QString& caption, const QImage& picture,
                   int check_id)
    : QWidget(frame, Qt::Tool), profile_(profile) {
  setWindowTitle(caption);
  setObjectName(QStringLiteral("CNaviBar"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(this);
  label->setPixmap(QPixmap::fromImage(picture));
  layout->addWidget(label);
  check_ = new QCheckBox(QString::fromUtf8("次回の起動時に表示しない"), this);
  check_->setObjectName(QString::number(check_id));
  layout->addWidget(check_);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  InitCheck();
  connect(check_, &QCheckBox::toggled, this, &CNaviBar::OnDontShowAgain);
}

// Blocks the box's signals so that loading the stored value never triggers OnDontShowAgain and
// writes the setting back. The box is checked only when the value is exactly 0.
void CNaviBar::InitCheck() {
  const QSignalBlocker block(check_);
  check_->setChecked(platform::read(profile_, shared_settings::kNaviBar) == 0);
}

void CNaviBar::OnDontShowAgain(bool checked) {
  // The inverse of InitCheck: checked stores 0 (do not show), unchecked stores 1.
  platform::write(profile_, shared_settings::kNaviBar, checked ? 0 : 1);
}

void CNaviBar::CenterOver(const QRect& f) {
  // Fits the fixed-size layout first, so the size read next matches the contents. A frame at (0,0)
  // sized 1000 x 800 and a 400 x 300 window give move(300, 250).
  adjustSize();
  const QSize s = frameGeometry().size().isValid() ? frameGeometry().size() : sizeHint();
  move(f.left() + (f.width() - s.width()) / 2, f.top() + (f.height() - s.height()) / 2);
}

}  // namespace ui
