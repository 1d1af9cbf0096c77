// wmf_noapp_test.cpp: the player in a program without a GUI application
// object (a command-line tool, a GUI-free test): shapes are drawn, text is
// left out, nothing aborts.
#include "vwmf.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "dimage.h"
#include "file_io.h"
#include "dimage.h"
#include "scratch_dir.h"
#include "wmf_fixtures.h"

using namespace wmftest;

TEST(WmfNoApp, ShapesDrawnTextLeftOut) {
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  const suite_test::ScratchDir dir("wmf_noapp");
  const std::string path = dir / "text.emf";
  emf_writer w = emf100();
  emf_fill(w, CR_BLACK).rec(43, {10, 10, 50, 40});
  emf_font(w).rec(18, {1});
  w.text(60, 60, u"\u65E5\u672C");
  const std::vector<uint8_t> bytes = w.finish();
  ASSERT_TRUE(suite_test::write_file(path, bytes));
  vWmf wmf;
  ASSERT_TRUE(wmf.read_file(path));
  const vWmfSize size{100, 100};
  const dImagePtr<dDirectImage> img(wmf.create_image(&size));
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->at(30, 25).alpha, 255);
  int text_pixels = 0;
  for (int y = 55; y < 100; ++y)
    for (int x = 55; x < 100; ++x) text_pixels += img->at(x, y).alpha != 0;
  EXPECT_EQ(text_pixels, 0);
}
