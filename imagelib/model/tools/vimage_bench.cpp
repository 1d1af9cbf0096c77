// vimage-bench: time of vImage::draw against QPainter::drawImage (no
// smoothing) on the same picture and targets, in one run. Prints a table of
// medians. Never asserted; see bench/README.md.
//   vimage-bench [runs]
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "dqimage.h"
#include "vimage_qt.h"

namespace {

double median_ms(int runs, const std::function<void()>& fn) {
  std::vector<double> t;
  fn();  // warm up: first-use tables, page faults
  for (int i = 0; i < runs; ++i) {
    const auto a = std::chrono::steady_clock::now();
    fn();
    const auto b = std::chrono::steady_clock::now();
    t.push_back(std::chrono::duration<double, std::milli>(b - a).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 51;
  // 800 x 600, class 3: colour ramps under an alpha ramp with noise.
  dDirectImage* img = dCreateDirectImage(800, 600, ARGB{0, 0, 0, 255});
  uint32_t seed = 1;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      seed = seed * 1103515245u + 12345u;
      img->at(x, y) = ARGB{uint8_t(x / 4), uint8_t(y / 3), uint8_t((x + y) / 6),
                           uint8_t(std::min(255u, (x * 255u / 799u + (seed >> 28)) & 255u))};
    }
  const QImage view = dImageView(*img);
  vImage picture;
  if (!picture.set_image(img, 0, 0, 0, 0, 0) || picture.transparency() != 3) return 1;

  struct Case {
    const char* name;
    int w, h, mode;
    QRect rect;
  } cases[] = {{"fitted into 300 x 300", 300, 300, 2, QRect(0, 37, 300, 225)},
               {"1:1 into 800 x 600", 800, 600, 0, QRect(0, 0, 800, 600)}};
  std::printf("picture 800x600 ARGB32 class 3; %d runs, medians\n", runs);
  std::printf("| draw | vImage::draw ms | QPainter::drawImage ms | ratio |\n|---|---|---|---|\n");
  for (const Case& c : cases) {
    QImage target(c.w, c.h, QImage::Format_RGB32);
    target.fill(Qt::gray);
    const double ours =
        median_ms(runs, [&] { picture.draw(target, 0, 0, c.w, c.h, 0, 0, true, c.mode, false); });
    target.fill(Qt::gray);
    const double qt = median_ms(runs, [&] {
      QPainter p(&target);
      p.setRenderHint(QPainter::SmoothPixmapTransform, false);
      p.drawImage(c.rect, view);
    });
    std::printf("| %s | %.3f | %.3f | %.2f |\n", c.name, ours, qt, ours / qt);
  }
  return 0;
}
