// about_box.cpp - the about box the three programs share.
#include "about_box.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace ui {

namespace {

void name(QObject* o, const QString& n) {
  if (!n.isEmpty()) o->setObjectName(n);
}

}  // namespace

int TitleBarWidth(const QWidget& window, const QString& title) {
  // Window managers draw titles in a bold face beside the window's icon and
  // up to three buttons (some draw minimise and maximise on every window),
  // each about as wide as the title bar is high: six lines' heights of room
  // beside the text. The face is the desktop's title-bar font as the
  // platform names it, or one often a little larger than the window's own
  // (a quarter more text): the wider of the two.
  const auto bold_metrics = [](QFont font) {
    font.setBold(true);
    return QFontMetrics(font);
  };
  const QFontMetrics own = bold_metrics(window.font());
  const QFontMetrics bar = bold_metrics(QFontDatabase::systemFont(QFontDatabase::TitleFont));
  return std::max(own.horizontalAdvance(title) * 5 / 4 + 6 * own.height(),
                  bar.horizontalAdvance(title) + 6 * bar.height());
}

CAboutDlg::CAboutDlg(const AboutBoxText& text, QWidget* parent) : QDialog(parent) {
  setWindowTitle(text.title);
  name(this, text.box_name);
  auto* icon = new QLabel(this);
  icon->setPixmap(QPixmap::fromImage(text.icon));
  // The button comes last in the focus chain.
  const auto make_button = [&] {
    auto* close = new QPushButton(text.button, this);
    name(close, text.button_name);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    return close;
  };

  if (text.notices.isEmpty()) {
    auto* lines = new QVBoxLayout;
    for (int i = 0; i < text.lines.size(); ++i) {
      auto* line = new QLabel(text.lines[i], this);
      if (i == 0) name(line, text.line_name);
      lines->addWidget(line);
    }
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(lines, 1);
    row->addWidget(make_button(), 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    // The row is narrow: the box is never narrower than its title.
    setMinimumWidth(TitleBarWidth(*this, text.title));
    return;
  }

  icon->setGeometry(12, 12, 32, 32);
  for (int i = 0; i < text.lines.size(); ++i) {
    auto* line = new QLabel(text.lines[i], this);
    if (i == 0) name(line, text.line_name);
    line->setGeometry(56, 12 + 20 * i, 300, 20);
  }
  auto* notices = new QPlainTextEdit(this);
  name(notices, text.notices_name);
  notices->setReadOnly(true);
  QString plain = text.notices;
  plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  notices->setPlainText(plain);
  notices->setGeometry(12, 52, 420, 160);
  make_button()->setGeometry(352, 222, 80, 26);
  setFixedSize(std::max(444, TitleBarWidth(*this, text.title)), 260);
}

AboutBoxText ImageProgramAbout(const QString& name, const QString& version, const QImage& icon,
                               const QString& notices) {
  AboutBoxText t;
  t.title = name + QStringLiteral("のバージョン情報");
  t.icon = icon;
  t.lines = {name + QStringLiteral("　バージョン ") + version};
  t.notices = notices;
  t.button = QStringLiteral("閉じる");
  t.box_name = QStringLiteral("CAboutDlg");
  return t;
}

}  // namespace ui
