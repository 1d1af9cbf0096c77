// The text page: fonts, the bilevel canvas, "TextStamp.Bmp", the quiet
// interval, a write that fails, too small images.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

#include "base_bmp.h"
#include "file_io.h"
#include "jvs.h"
#include "image_static.h"
#include "sigilo_page_test_util.h"
#include "run_command.h"
#include "vwm_text.h"
#include "widget_test_util.h"

using platform::PromptButtons;
using platform::PromptIcon;
using sigilo::CVWMtext;

namespace {

// The page over the fake host, rendering through the real renderer and
// counting its renderings (each writes the preview file once).
struct TextFixture {
  pagetest::FakeHost host;
  ui::WizardSheet sheet{QStringLiteral("透かしスタンプを押します")};
  CVWMtext* page;
  int renders = 0;
  explicit TextFixture(std::vector<sigilo::StampTarget> targets = {{640, 480, ""}},
                       int quietMs = sigilo::TextPageRendering::kQuietMs) {
    host.targets = std::move(targets);
    sigilo::TextPageRendering rendering;
    rendering.render = [this](const QString& text, const sigilo::TextStampStyle& style,
                              sigilo::StampExtent canvas) {
      ++renders;
      return sigilo::RenderTextStamp(text, style, canvas);
    };
    rendering.quietMs = quietMs;
    page = new CVWMtext(host, rendering);
    sheet.addPage(page);
    sheet.addPage(new ui::WizardPage(118));
  }
};

// The palette index of picture pixel (x, y) (0 = top) of a one-bit BMP.
int mono_index(const suite_test::Bytes& file, uint32_t x, uint32_t y) {
  base_bmp_info info{};
  if (base_bmp_parse(file.data(), file.size(), &info) != BASE_BMP_OK || info.bits != 1) return -1;
  const uint8_t byte = file[base_bmp_row_offset(info, y) + x / 8];
  return (byte >> (7 - x % 8)) & 1;
}

// Starts a single-shot timer of `ms` milliseconds and runs the event loop
// until it fires. Timers of the same type and interval fire in the order
// they were started (up to 20 ms a default timer is a precise one), so
// every such timer started before this call has fired when it returns.
bool fire_timer_started_now(int ms) {
  QTimer barrier;
  barrier.setSingleShot(true);
  barrier.setTimerType(Qt::PreciseTimer);
  QSignalSpy fired(&barrier, &QTimer::timeout);
  barrier.start(ms);
  return fired.wait(10000);
}

// Copies the face's font file with its family name changed to `name` (as
// long as "IPAGothic") and adds it to the application's fonts.
QString add_renamed_ipa_gothic(const std::string& folder, const std::string& name) {
  const std::string src = suite_test::command_output("fc-match -f '%{file}' IPAGothic");
  suite_test::Bytes bytes = suite_test::read_file(src);
  const std::string from = "IPAGothic";
  auto replace_all = [&](const std::string& a, const std::string& b) {
    for (size_t i = 0; i + a.size() <= bytes.size(); ++i)
      if (std::equal(a.begin(), a.end(), bytes.begin() + long(i)))
        std::copy(b.begin(), b.end(), bytes.begin() + long(i));
  };
  auto utf16 = [](const std::string& s) {
    std::string out;
    for (char c : s) out += std::string{'\0', c};
    return out;
  };
  replace_all(from, name);
  replace_all(utf16(from), utf16(name));
  const std::string path = folder + "/" + name + ".ttf";
  EXPECT_TRUE(suite_test::write_file(path, bytes));
  const int id = QFontDatabase::addApplicationFont(QString::fromStdString(path));
  EXPECT_GE(id, 0);
  return id >= 0 ? QFontDatabase::applicationFontFamilies(id).value(0) : QString();
}

}  // namespace

TEST(TextPage, IpaGothicRendersBilevelAndWritesTheOneBitStamp) {
  ASSERT_TRUE(suite_test::tool_installed("identify"));
  TextFixture f;
  f.host.vwm->m_stampText = "透かし";
  f.host.vwm->m_textStyle = sigilo::kFrameRect;
  f.host.vwm->m_textSize = 9;
  ASSERT_TRUE(f.sheet.start());
  f.sheet.show();
  save_artifact(f.sheet.grab().toImage(), QStringLiteral("wizards/text_page"));
  // The preview: the canvas's top-left three times enlarged, cyan beyond
  // it (40 x 30 of a window of a third of the control).
  const QImage shown = f.page->preview()->grab().toImage();
  EXPECT_EQ(rgb_at(shown, 0, 0), rgb3(0, 0, 0));  // the frame
  EXPECT_EQ(rgb_at(shown, 3 * 40 + 1, 1), rgb3(0, 255, 255));
  EXPECT_EQ(rgb_at(shown, 1, 3 * 30 + 1), rgb3(0, 255, 255));
  EXPECT_EQ(rgb_at(shown, 3 * 2 + 1, 3 * 2 + 1), rgb3(255, 255, 255));
  EXPECT_FALSE(f.page->hScroll()->isEnabled());  // 40 x 30 fits the window
  f.sheet.hide();
  EXPECT_TRUE(f.page->fontFamilies().contains(QStringLiteral("IPAGothic")));
  EXPECT_EQ(f.page->fontFamilies().value(0), QStringLiteral("IPAGothic"));
  EXPECT_EQ(f.page->fontCombo()->currentText(), QStringLiteral("IPAGothic"));
  EXPECT_EQ(f.page->canvasSize(), (sigilo::StampExtent{40, 30}));
  EXPECT_EQ(f.renders, 1);
  // Only ink, paper and the canvas grey, and some of each.
  const QImage& img = f.page->canvas();
  QSet<QRgb> colours;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) colours.insert(img.pixel(x, y) & 0xFFFFFFu);
  EXPECT_EQ(colours, (QSet<QRgb>{0x000000u, 0xFFFFFFu, 0x808080u}));
  // The preview file: 32 bits, 54-byte header.
  const suite_test::Bytes preview = suite_test::read_file(f.page->previewPath());
  ASSERT_EQ(preview.size(), 54u + 40u * 30u * 4u);
  EXPECT_EQ(preview[28], 32);

  f.sheet.pressNext();
  EXPECT_EQ(f.sheet.activeIndex(), 1);
  EXPECT_TRUE(f.host.prompts.prompts.empty());
  const std::string stamp = f.page->textStampPath();
  EXPECT_EQ(f.host.vwm->m_stampFile, stamp);
  EXPECT_FALSE(suite_test::file_exists(f.page->previewPath()));
  jvs_stamp st{};
  EXPECT_EQ(jvs_read_stamp_bmp(stamp.c_str(), &st, false), 0);
  std::free(st.pixels);
  EXPECT_EQ(suite_test::command_output("identify -format '%z %k %[type]' '" + stamp + "'"), "1 2 Bilevel");
  const sigilo::TextStampLayout& l = f.page->layout();
  const int w = std::min(l.box_width, 40), h = std::min(l.box_height, 30);
  EXPECT_EQ(suite_test::command_output("identify -format '%w %h' '" + stamp + "'"),
            std::to_string(w) + " " + std::to_string(h));
  const suite_test::Bytes mono = suite_test::read_file(stamp);
  EXPECT_EQ(mono_index(mono, 0, 0), 0);  // the frame: ink
  EXPECT_EQ(mono_index(mono, 2, 2), 1);  // inside the frame, before the text
  // The settings went to the profile with the face's name.
  EXPECT_EQ(f.host.vwm->m_textFontName, "IPAGothic");
  EXPECT_EQ(f.host.vwm->m_textStyle, 1);
  EXPECT_EQ(f.host.vwm->m_stampText, "透かし");
  // For a look by eye.
  const char* bin = std::getenv("SUITE_BIN_DIR");
  suite_test::write_file(std::string(bin ? bin : ".") + "/tests/artifacts/wizards/TextStamp.Bmp", mono);
}

TEST(TextPage, FramesAndStylesStayBilevel) {
  struct Row {
    int frame;
    bool bold, italic, underline, strike;
    const char* text;
  } rows[] = {{0, false, false, false, false, "ab\n漢字"},
              {2, true, true, true, true, "透かし"},
              {1, false, true, false, false, ""}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.frame);
    TextFixture f;
    f.host.vwm->m_stampText = r.text;
    f.host.vwm->m_textStyle = r.frame;
    f.host.vwm->m_textBold = r.bold;
    f.host.vwm->m_textItalic = r.italic;
    f.host.vwm->m_textUnderline = r.underline;
    f.host.vwm->m_textStrikeOut = r.strike;
    f.host.vwm->m_textSize = 14;
    ASSERT_TRUE(f.sheet.start());
    const QImage& img = f.page->canvas();
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb c = img.pixel(x, y) & 0xFFFFFFu;
        ASSERT_TRUE(c == 0 || c == 0xFFFFFFu || c == 0x808080u) << x << "," << y;
      }
  }
}

TEST(TextPage, TooSmallAnImageStopsThePage) {
  TextFixture f({{640, 480, ""}, {15, 400, ""}});
  ASSERT_TRUE(f.sheet.start());
  ASSERT_EQ(f.host.prompts.prompts.size(), 1u);
  EXPECT_EQ(f.host.prompts.prompts[0].text,
            "選択された画像の中に非常に小さい画像があるため、操作を続けることができません。\n"
            "高さ１６ピクセルX横１６ピクセル以上の画像を使用して下さい。");
  EXPECT_EQ(f.host.prompts.prompts[0].icon, PromptIcon::exclamation);
  EXPECT_FALSE(f.sheet.backButton()->isEnabled());
  EXPECT_FALSE(f.sheet.nextButton()->isEnabled());
  EXPECT_EQ(f.renders, 0);
}

TEST(TextPage, EditsRenderOnceAfterTheQuietInterval) {
  constexpr int kDelayMs = 20;
  TextFixture f({{640, 480, ""}}, kDelayMs);
  f.host.vwm->m_stampText = "A";
  ASSERT_TRUE(f.sheet.start());
  ASSERT_EQ(f.renders, 1);
  for (const char* s : {"b", "c", "d", "e", "f"}) f.page->textEdit()->insertPlainText(QString::fromUtf8(s));
  EXPECT_EQ(f.renders, 1);
  // Every timer the edits started is due no later than this one, started
  // after them with the same interval; the one rendering comes before it.
  ASSERT_TRUE(fire_timer_started_now(kDelayMs));
  EXPECT_EQ(f.renders, 2);
  // Nor does that rendering start another quiet interval.
  ASSERT_TRUE(fire_timer_started_now(kDelayMs));
  EXPECT_EQ(f.renders, 2);
  // Leaving the edit with the text rendered: nothing; with a new text: at
  // once (no event runs between the edit and leaving it, so the edit's
  // quiet interval cannot have ended).
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(f.page->textEdit(), &out);
  EXPECT_EQ(f.renders, 2);
  f.page->textEdit()->insertPlainText(QStringLiteral("g"));
  QApplication::sendEvent(f.page->textEdit(), &out);
  EXPECT_EQ(f.renders, 3);
  // A style change renders at once.
  f.page->boldCheck()->setChecked(!f.page->boldCheck()->isChecked());
  EXPECT_EQ(f.renders, 4);
}

TEST(TextPage, PhotoDateOfTheOneSelectedImage) {
  struct Row {
    std::vector<sigilo::StampTarget> targets;
    bool enabled;
  } rows[] = {{{{640, 480, "2003:01:02 12:34:56"}}, true},
              {{{640, 480, ""}}, false},
              {{{640, 480, "2003:01:02 12:34:56"}, {640, 480, "2004:01:01 00:00:00"}}, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.targets.size());
    TextFixture f(r.targets);
    ASSERT_TRUE(f.sheet.start());
    EXPECT_EQ(f.page->dateButton()->isEnabled(), r.enabled);
    if (r.enabled) {
      const int before = f.renders;
      f.page->dateButton()->click();
      EXPECT_EQ(f.page->textEdit()->toPlainText(), QStringLiteral("2003:01:02 12:34:56"));
      EXPECT_EQ(f.renders, before + 1);
    }
  }
}

TEST(TextPage, NextRefusesAnEmptyTextAndAFailedWrite) {
  {
    SCOPED_TRACE("empty text");
    TextFixture f;
    ASSERT_TRUE(f.sheet.start());
    f.sheet.pressNext();
    EXPECT_EQ(f.sheet.activeIndex(), 0);
    ASSERT_EQ(f.host.prompts.prompts.size(), 1u);
    EXPECT_EQ(f.host.prompts.prompts[0].text, "スタンプ文字を入力して下さい");
    EXPECT_EQ(f.host.prompts.prompts[0].icon, PromptIcon::exclamation);
  }
  {
    SCOPED_TRACE("a folder named TextStamp.Bmp in the way");
    TextFixture f;
    f.host.vwm->m_stampText = "透かし";
    const std::string before = f.host.vwm->m_stampFile;
    std::filesystem::create_directories(f.page->textStampPath());
    ASSERT_TRUE(f.sheet.start());
    f.sheet.pressNext();
    EXPECT_EQ(f.sheet.activeIndex(), 0);
    ASSERT_EQ(f.host.prompts.prompts.size(), 1u);
    EXPECT_EQ(f.host.prompts.prompts[0].text, "プロファイルの書き込みに失敗しました");
    EXPECT_EQ(f.host.prompts.prompts[0].icon, PromptIcon::stop);
    EXPECT_EQ(f.host.vwm->m_stampFile, before);
    EXPECT_TRUE(std::filesystem::is_directory(f.page->textStampPath()));
  }
}

TEST(TextPage, SavedFaceComesBackAfterAFontIsAdded) {
  pagetest::Places fonts;
  const QString bbb = add_renamed_ipa_gothic(fonts.dir.path(), "BBBGothic");
  ASSERT_EQ(bbb, QStringLiteral("BBBGothic"));
  int saved_index = -1;
  {
    TextFixture f;
    f.host.vwm->m_stampText = "印";
    ASSERT_TRUE(f.sheet.start());
    saved_index = f.page->fontCombo()->findText(bbb);
    ASSERT_GT(saved_index, 0);
    f.page->fontCombo()->setCurrentIndex(saved_index);
    f.sheet.pressNext();
    ASSERT_EQ(f.host.vwm->m_textFontName, "BBBGothic");
    ASSERT_EQ(f.host.vwm->m_textFont, saved_index);
    f.host.vwm->Save();
    f.host.reload();
    // Another face sorts before it: the saved index now names another face.
    ASSERT_EQ(add_renamed_ipa_gothic(fonts.dir.path(), "AAAGothic"), QStringLiteral("AAAGothic"));
    TextFixture g;
    g.host.profile.write_string("Options", "VWM StextFontName", "BBBGothic");
    g.host.profile.write_int("Options", "VWM StextFont", saved_index);
    g.host.profile.write_string("Options", "VWM StextText", "印");
    g.host.reload();
    ASSERT_TRUE(g.sheet.start());
    ASSERT_NE(g.page->fontFamilies().value(saved_index), bbb);
    EXPECT_EQ(g.page->fontCombo()->currentText(), bbb);
  }
}

TEST(TextPage, PreviewScrollsOverALargeCanvas) {
  // 3200 x 1600 images: a 200 x 100 canvas under a window of a third of
  // the control.
  TextFixture f({{3200, 1600, ""}});
  f.host.vwm->m_stampText = "透かし";
  f.host.vwm->m_textStyle = sigilo::kFrameRect;
  f.host.vwm->m_textSize = 40;
  ASSERT_TRUE(f.sheet.start());
  f.sheet.show();
  const int ww = f.page->preview()->width() / 3, wh = f.page->preview()->height() / 3;
  ASSERT_LT(ww, 200);
  ASSERT_LT(wh, 100);
  EXPECT_TRUE(f.page->hScroll()->isEnabled());
  EXPECT_TRUE(f.page->vScroll()->isEnabled());
  EXPECT_EQ(f.page->hScroll()->maximum(), (200 - ww) / 3);
  EXPECT_EQ(f.page->vScroll()->maximum(), (100 - wh) / 3);
  EXPECT_EQ(rgb_at(f.page->preview()->grab().toImage(), 0, 0), rgb3(0, 0, 0));  // the frame's corner
  // At the end the window's right edge is the canvas's (kept within it).
  f.page->hScroll()->setValue(f.page->hScroll()->maximum());
  const QImage shown = f.page->preview()->grab().toImage();
  const int x0 = std::min(3 * f.page->hScroll()->maximum(), 200 - ww);
  const QImage& canvas = f.page->canvas();
  for (int i : {0, ww / 2, ww - 1}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rgb_at(shown, 3 * i + 1, 4), canvas.pixel(x0 + i, 1) & 0xFFFFFFu);
  }
  save_artifact(f.sheet.grab().toImage(), QStringLiteral("wizards/text_page_scrolled"));
  f.sheet.hide();
}
