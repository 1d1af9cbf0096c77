// The main of every Qt test program: one QApplication for the whole
// program, the IPA Gothic font at 12 pixels, so that measured texts and
// grabs do not depend on the machine's fonts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QFont font(QStringLiteral("IPAGothic"));
  font.setPixelSize(12);
  font.setStyleStrategy(QFont::NoAntialias);
  QApplication::setFont(font);
  return RUN_ALL_TESTS();
}
