// The wizard sheet: activation on every arrival, refusing pages, Next and
// Back answers, Finish and the run, keys and the close box, button flags.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialog_units.h"
#include "widget_test_util.h"
#include "wizard_sheet.h"

namespace {

// A page whose answers are set by the test and which counts what the sheet
// asked it.
class ScriptedPage : public ui::WizardPage {
 public:
  ScriptedPage(int id, std::string name) : ui::WizardPage(id), name(std::move(name)) {
    auto* label = new QLabel(QString::fromStdString(this->name), this);
    label->move(ui::DluX(10), ui::DluY(10));
    setMinimumSize(ui::DluSize(294, 171));
  }
  void onInitPage() override { ++inits; }
  bool onSetActive() override {
    ++activations;
    if (refuse) return false;
    sheet()->setWizardButtons(buttons);
    return true;
  }
  int onWizardNext() override {
    ++nexts;
    return next;
  }
  int onWizardBack() override {
    ++backs;
    return back;
  }
  bool onWizardFinish() override {
    ++finishes;
    return finish ? finish() : true;
  }
  void onCancel() override { ++cancels; }

  std::string name;
  bool refuse = false;
  unsigned buttons = ui::WizardSheet::PSWIZB_BACK | ui::WizardSheet::PSWIZB_NEXT;
  int next = kDefault, back = kDefault;
  std::function<bool()> finish;
  int inits = 0, activations = 0, nexts = 0, backs = 0, finishes = 0, cancels = 0;
};

// A sheet of pages named A, B, C, ... with ids 101, 102, ...; the sheet
// owns them.
// Counts the show events of the widget it watches.
class ShowCounter : public QObject {
 public:
  int shows = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) ++shows;
    return false;
  }
};

struct Wizard {
  ShowCounter counter;
  int bells = 0;  // the sheet's bell, counted
  ui::WizardSheet sheet{QStringLiteral("ウィザード"), nullptr, [this] { ++bells; }};
  std::vector<ScriptedPage*> pages;

  explicit Wizard(int count) {
    sheet.installEventFilter(&counter);
    for (int i = 0; i < count; ++i) {
      auto* p = new ScriptedPage(101 + i, std::string(1, char('A' + i)));
      pages.push_back(p);
      sheet.addPage(p);
    }
    if (count > 0) pages.front()->buttons = ui::WizardSheet::PSWIZB_NEXT;
    if (count > 1) pages.back()->buttons = ui::WizardSheet::PSWIZB_BACK | ui::WizardSheet::PSWIZB_FINISH;
  }
  ScriptedPage& operator[](int i) { return *pages[static_cast<size_t>(i)]; }
  std::string active() const {
    auto* p = dynamic_cast<ScriptedPage*>(sheet.activePage());
    return p ? p->name : "-";
  }
  std::vector<int> activations() const {
    std::vector<int> out;
    for (auto* p : pages) out.push_back(p->activations);
    return out;
  }
  // Runs exec while `script` acts on the shown sheet; a sheet the script
  // leaves open is closed with -1 so that the test never blocks.
  int exec(const std::function<void()>& script) {
    QTimer::singleShot(0, &sheet, [&, script] {
      if (!sheet.isVisible()) return;  // exec ended without showing
      script();
      if (sheet.isVisible()) sheet.done(-1);
    });
    return sheet.exec();
  }
};

}  // namespace

// Each row walks the sheet with a string of presses (n Next, b Back) and
// names the page reached after each one.
TEST(WizardSheet, ActivationAndRefusalTable) {
  struct Row {
    const char* what;
    int pages;
    std::function<void(Wizard&)> setup;
    const char* presses;
    std::vector<std::string> path;  // active page after start, then each press
    std::vector<int> activations;   // onSetActive calls per page at the end
  } rows[] = {
      {"every arrival activates, Back included",
       3,
       [](Wizard&) {},
       "nnbb",
       {"A", "B", "C", "B", "A"},
       {2, 2, 1}},
      {"a refusing middle page is passed over both ways",
       3,
       [](Wizard& w) { w[1].refuse = true; },
       "nb",
       {"A", "C", "A"},
       {2, 2, 1}},
      {"a refusing first page: the sheet starts on the next",
       3,
       [](Wizard& w) { w[0].refuse = true; },
       "nb",
       {"B", "C", "B"},
       {1, 2, 1}},
      {"Back with only refusing pages behind stays",
       3,
       [](Wizard& w) { w[0].refuse = true; },
       "b",
       {"B", "B"},
       {2, 1, 0}},
      {"Next with only refusing pages ahead stays",
       3,
       [](Wizard& w) {
         w[1].refuse = true;
         w[2].refuse = true;
       },
       "n",
       {"A", "A"},
       {1, 1, 1}},
      {"a Next that stays",
       3,
       [](Wizard& w) { w[0].next = ui::WizardPage::kStay; },
       "nn",
       {"A", "A", "A"},
       {1, 0, 0}},
      {"a Back that stays",
       3,
       [](Wizard& w) { w[1].back = ui::WizardPage::kStay; },
       "nb",
       {"A", "B", "B"},
       {1, 1, 0}},
      {"Next to a named page", 4, [](Wizard& w) { w[0].next = 103; }, "nb", {"A", "C", "B"}, {1, 1, 1, 0}},
      {"Back to a named page",
       4,
       [](Wizard& w) { w[3].back = 101; },
       "nnnb",
       {"A", "B", "C", "D", "A"},
       {2, 1, 1, 1}},
      {"a named page that refuses: on in the direction of travel",
       4,
       [](Wizard& w) {
         w[0].next = 103;
         w[2].refuse = true;
       },
       "n",
       {"A", "D"},
       {1, 0, 1, 1}},
      {"an unknown page id stays", 3, [](Wizard& w) { w[0].next = 999; }, "n", {"A", "A"}, {1, 0, 0}},
      {"Next on the last page stays", 2, [](Wizard&) {}, "nn", {"A", "B", "B"}, {1, 1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Wizard w(r.pages);
    r.setup(w);
    ASSERT_TRUE(w.sheet.start());
    std::vector<std::string> path{w.active()};
    for (const char* c = r.presses; *c; ++c) {
      if (*c == 'n') w.sheet.pressNext();
      if (*c == 'b') w.sheet.pressBack();
      path.push_back(w.active());
    }
    EXPECT_EQ(path, r.path);
    EXPECT_EQ(w.activations(), r.activations);
    for (auto* p : w.pages) EXPECT_LE(p->inits, 1) << p->name;
  }
}

TEST(WizardSheet, PagesAreInitialisedOnceBeforeTheirFirstActivation) {
  Wizard w(3);
  ASSERT_TRUE(w.sheet.start());
  EXPECT_EQ(w[0].inits, 1);
  EXPECT_EQ(w[1].inits, 0);  // not reached yet
  w.sheet.pressNext();
  w.sheet.pressBack();
  w.sheet.pressNext();
  EXPECT_EQ(w[0].inits, 1);
  EXPECT_EQ(w[1].inits, 1);
  EXPECT_EQ(w[1].activations, 2);
  EXPECT_EQ(w[2].inits, 0);
}

TEST(WizardSheet, StartPageAndTheShownPage) {
  Wizard w(3);
  w.sheet.setStartPage(1);
  ASSERT_TRUE(w.sheet.start());
  EXPECT_EQ(w.active(), "B");
  EXPECT_EQ(w[0].activations, 0);
  w.sheet.pressBack();
  EXPECT_EQ(w.active(), "A");
  EXPECT_EQ(w.sheet.activeIndex(), 0);
}

TEST(WizardSheet, SheetsThatAreNeverShown) {
  {
    SCOPED_TRACE("no pages");
    Wizard w(0);
    EXPECT_EQ(w.exec([] {}), ui::WizardSheet::Cancel);
    EXPECT_EQ(w.counter.shows, 0);
    EXPECT_EQ(w.sheet.activePage(), nullptr);
    QApplication::processEvents();  // the script's timer must not find a sheet
    EXPECT_EQ(w.counter.shows, 0);
  }
  {
    SCOPED_TRACE("every page refuses");
    Wizard w(2);
    w[0].refuse = w[1].refuse = true;
    EXPECT_EQ(w.exec([] {}), ui::WizardSheet::Cancel);
    EXPECT_EQ(w.activations(), (std::vector<int>{1, 1}));
    QApplication::processEvents();
    EXPECT_EQ(w.counter.shows, 0);
  }
}

TEST(WizardSheet, ButtonFlags) {
  struct Row {
    unsigned flags;
    bool back_enabled, next_shown, next_enabled, finish_shown;
  } rows[] = {
      {0, false, true, false, false}, {1, true, true, false, false},  {2, false, true, true, false},
      {3, true, true, true, false},   {4, false, false, false, true}, {5, true, false, false, true},
  };
  Wizard w(1);
  ASSERT_TRUE(w.sheet.start());
  w.sheet.show();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.flags);
    w.sheet.setWizardButtons(r.flags);
    EXPECT_TRUE(w.sheet.backButton()->isVisible());
    EXPECT_EQ(w.sheet.backButton()->isEnabled(), r.back_enabled);
    EXPECT_EQ(w.sheet.nextButton()->isVisible(), r.next_shown);
    if (r.next_shown) {
      EXPECT_EQ(w.sheet.nextButton()->isEnabled(), r.next_enabled);
    }
    EXPECT_EQ(w.sheet.finishButton()->isVisible(), r.finish_shown);
    EXPECT_TRUE(w.sheet.cancelButton()->isVisible());
  }
  EXPECT_EQ(w.sheet.backButton()->text(), QStringLiteral("< 戻る(&B)"));
  EXPECT_EQ(w.sheet.nextButton()->text(), QStringLiteral("次へ(&N) >"));
  EXPECT_EQ(w.sheet.finishButton()->text(), QStringLiteral("完了"));
  EXPECT_EQ(w.sheet.cancelButton()->text(), QStringLiteral("キャンセル"));

  // Relabelling keeps every button where it was.
  w.sheet.setFinishButtonText(QStringLiteral("作成(&M)"));
  EXPECT_EQ(w.sheet.finishButton()->text(), QStringLiteral("作成(&M)"));
  EXPECT_TRUE(w.sheet.backButton()->isVisible());
  w.sheet.showCancel(false);
  w.sheet.showFinish(false);
  EXPECT_FALSE(w.sheet.cancelButton()->isVisible());
  EXPECT_FALSE(w.sheet.finishButton()->isVisible());
  w.sheet.showCancel(true);
  w.sheet.showFinish(true);
  EXPECT_TRUE(w.sheet.cancelButton()->isVisible());
  EXPECT_TRUE(w.sheet.finishButton()->isVisible());
  // The finish text hides Back and Next for good.
  w.sheet.setFinishText(QStringLiteral("閉じる(&C)"));
  w.sheet.setWizardButtons(3);
  EXPECT_FALSE(w.sheet.backButton()->isVisible());
  EXPECT_FALSE(w.sheet.nextButton()->isVisible());
  EXPECT_TRUE(w.sheet.finishButton()->isVisible());
  EXPECT_EQ(w.sheet.finishButton()->text(), QStringLiteral("閉じる(&C)"));
  w.sheet.hide();
}

// The first Finish of a page with a batch runs it and keeps the sheet; the
// second closes it with Finish.
TEST(WizardSheet, FinishRunsThenCloses) {
  Wizard w(2);
  struct Seen {
    bool running = false, wait_cursor = false, cancel_shown = true, finish_shown = true;
    bool closed = true, still_shown = false, done_inside = true;
    int rows = 0;
  } seen;
  w[1].finish = [&] {
    w.sheet.runBatch([&] {
      seen.running = w.sheet.isRunning();
      seen.wait_cursor =
          QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
      seen.cancel_shown = w.sheet.cancelButton()->isVisible();
      seen.finish_shown = w.sheet.finishButton()->isVisible();
      seen.done_inside = w.sheet.isDone();
      // The close box, Escape and the buttons' slots during the run.
      seen.closed = w.sheet.close();
      QTest::keyClick(&w.sheet, Qt::Key_Escape);
      w.sheet.pressCancel();
      w.sheet.pressFinish();
      for (int i = 0; i < 3; ++i) {
        ++seen.rows;
        ui::WizardSheet::repaintNow();
      }
      seen.still_shown = w.sheet.isVisible();
    });
    return false;
  };
  struct After {
    bool shown = false, done = false, back = true, next = true, finish = false, cancel = true;
    QString text;
    bool cursor_restored = false;
  } after;
  int bells_inside = -1;
  const int result = w.exec([&] {
    w.sheet.pressNext();
    ASSERT_EQ(w.active(), "B");
    w.sheet.pressFinish();
    bells_inside = w.bells;
    after.shown = w.sheet.isVisible();
    after.done = w.sheet.isDone();
    after.back = w.sheet.backButton()->isVisible();
    after.next = w.sheet.nextButton()->isVisible();
    after.finish = w.sheet.finishButton()->isVisible();
    after.cancel = w.sheet.cancelButton()->isVisible();
    after.text = w.sheet.finishButton()->text();
    after.cursor_restored = QApplication::overrideCursor() == nullptr;
    w.sheet.pressFinish();
  });
  EXPECT_TRUE(seen.running);
  EXPECT_TRUE(seen.wait_cursor);
  EXPECT_FALSE(seen.cancel_shown);
  EXPECT_FALSE(seen.finish_shown);
  EXPECT_FALSE(seen.done_inside);
  EXPECT_FALSE(seen.closed);
  EXPECT_TRUE(seen.still_shown);
  EXPECT_EQ(seen.rows, 3);

  EXPECT_TRUE(after.shown);
  EXPECT_TRUE(after.done);
  EXPECT_FALSE(after.back);
  EXPECT_FALSE(after.next);
  EXPECT_TRUE(after.finish);
  EXPECT_FALSE(after.cancel);
  EXPECT_EQ(after.text, QStringLiteral("閉じる(&C)"));
  EXPECT_TRUE(after.cursor_restored);

  EXPECT_EQ(result, ui::WizardSheet::Finish);
  EXPECT_EQ(bells_inside, 1);  // once, when the run ends
  EXPECT_EQ(w.bells, 1);
  EXPECT_EQ(w[1].finishes, 1);  // the second press closes without asking the page
  EXPECT_EQ(w[1].cancels, 0);
}

// How the sheet ends, by the last action of a script.
TEST(WizardSheet, EndingsTable) {
  enum class End { enter, escape, close_box, cancel, finish };
  struct Row {
    const char* what;
    bool run;        // the last page's Finish runs a batch first
    bool finish_ok;  // the last page's Finish answer without a run
    End end;
    int want;
    int cancels;  // onCancel calls on the first page
  } rows[] = {
      {"Escape before a run", false, true, End::escape, ui::WizardSheet::Cancel, 1},
      {"the close box before a run", false, true, End::close_box, ui::WizardSheet::Cancel, 1},
      {"the Cancel button", false, true, End::cancel, ui::WizardSheet::Cancel, 1},
      {"Enter presses Finish", false, true, End::enter, ui::WizardSheet::Finish, 0},
      {"a Finish the page refuses keeps the sheet", false, false, End::finish, -1, 0},
      {"Escape after a run", true, false, End::escape, ui::WizardSheet::Finish, 0},
      {"the close box after a run", true, false, End::close_box, ui::WizardSheet::Finish, 0},
      {"Enter after a run", true, false, End::enter, ui::WizardSheet::Finish, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Wizard w(2);
    w[1].finish = [&] {
      if (r.run) {
        w.sheet.runBatch([] {});
        return false;
      }
      return r.finish_ok;
    };
    const int result = w.exec([&] {
      w.sheet.pressNext();
      if (r.run) w.sheet.pressFinish();
      switch (r.end) {
        case End::enter:
          QTest::keyClick(&w.sheet, Qt::Key_Return);
          break;
        case End::escape:
          QTest::keyClick(&w.sheet, Qt::Key_Escape);
          break;
        case End::close_box:
          w.sheet.close();
          break;
        case End::cancel:
          QTest::mouseClick(w.sheet.cancelButton(), Qt::LeftButton);
          break;
        case End::finish:
          QTest::mouseClick(w.sheet.finishButton(), Qt::LeftButton);
          break;
      }
    });
    EXPECT_EQ(result, r.want);
    EXPECT_EQ(w[0].cancels, r.cancels);
    EXPECT_EQ(w[1].cancels, r.cancels);
    EXPECT_EQ(w.sheet.isDone(), r.run);
  }
}

TEST(WizardSheet, EnterPressesNextAndClicksWalk) {
  Wizard w(3);
  const int result = w.exec([&] {
    QTest::keyClick(&w.sheet, Qt::Key_Return);
    EXPECT_EQ(w.active(), "B");
    QTest::mouseClick(w.sheet.nextButton(), Qt::LeftButton);
    EXPECT_EQ(w.active(), "C");
    QTest::mouseClick(w.sheet.backButton(), Qt::LeftButton);
    EXPECT_EQ(w.active(), "B");
    // Enter does nothing while Next is disabled and Finish not shown.
    w.sheet.setWizardButtons(ui::WizardSheet::PSWIZB_BACK);
    QTest::keyClick(&w.sheet, Qt::Key_Return);
    EXPECT_EQ(w.active(), "B");
    save_artifact(w.sheet.grab().toImage(), QStringLiteral("wizard_sheet"));
  });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(w[1].nexts, 1);
  EXPECT_EQ(w[0].nexts, 1);
  EXPECT_EQ(w[2].backs, 1);
}

// A sheet has the size of its largest page and keeps it: it cannot be
// resized or maximised (its pages are laid out for that one size).
TEST(WizardSheet, SheetKeepsTheSizeOfItsPages) {
  Wizard w(2);
  // A larger page makes the sheet larger, for every page.
  w[1].setMinimumSize(ui::DluSize(320, 190));
  ASSERT_TRUE(w.sheet.start());
  w.sheet.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.sheet));
  const QSize size = w.sheet.size();
  EXPECT_EQ(w.sheet.minimumSize(), size);
  EXPECT_EQ(w.sheet.maximumSize(), size);
  EXPECT_FALSE(w.sheet.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(w.sheet.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_GE(size.width(), ui::DluX(320));
  EXPECT_GE(size.height(), ui::DluY(190));
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"resize larger", [&] { w.sheet.resize(size + QSize(200, 150)); }},
      {"resize smaller", [&] { w.sheet.resize(size - QSize(100, 80)); }},
      {"maximise", [&] { w.sheet.showMaximized(); }},
      {"next page", [&] { w.sheet.pressNext(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    QApplication::processEvents();
    EXPECT_EQ(w.sheet.size(), size);
    // The page fills the room between the margins, from the top left.
    QWidget* page = w.sheet.activePage();
    EXPECT_EQ(page->mapTo(&w.sheet, QPoint(0, 0)), QPoint(ui::DluX(7), ui::DluY(7)));
    EXPECT_EQ(page->width(), size.width() - 2 * ui::DluX(7));
  }
  save_artifact(w.sheet.grab().toImage(), QStringLiteral("wizard_sheet_fixed_size"));
}
