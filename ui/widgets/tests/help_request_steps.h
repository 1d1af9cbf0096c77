// help_request_steps.h - a real program's help requests from its dialogs,
// driven on a WindowScript: each step opens a dialog (a frame command, a
// button), answers a question, or asks for help in a dialog (F1 on a page,
// the help button) and waits until the help window shows the page of the
// context expected (help_fixture::context_page_text), then closes it.
// Header-only: its users link ui_widgets_test_util and
// platform_help_fixture.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "file_io.h"
#include "frame_base.h"
#include "help_fixture.h"
#include "help_viewer.h"
#include "program_composition.h"
#include "window_script.h"

namespace suite_test {

// One step of a row: a frame command, a button of the newest window the
// row opened (object name or text), the window `window` awaited (a message
// box answered Yes), or a help request in `window` whose page must be the
// one of `context`: F1 on tab `tab` (-1: no tabs) or the help button.
struct Step {
  enum Kind { command, button, wait, answer_yes, f1, help_button } kind;
  unsigned id = 0;
  const char* window = nullptr;
  const char* name = nullptr;
  int tab = -1;
  uint32_t context = 0;
};

inline Step Command(unsigned id) { return {Step::command, id}; }
inline Step Button(const char* window, const char* name) { return {Step::button, 0, window, name}; }
inline Step Wait(const char* window) { return {Step::wait, 0, window}; }
inline Step AnswerYes(const char* window) { return {Step::answer_yes, 0, window}; }
inline Step F1(const char* window, uint32_t context, int tab = -1) {
  return {Step::f1, 0, window, nullptr, tab, context};
}
// `button`: the help button's object name or text.
inline Step HelpButton(const char* window, uint32_t context, const char* button = "IDHELP") {
  return {Step::help_button, 0, window, button, -1, context};
}

// The help window's page view when the help window shows.
inline ui::HelpBrowser* ShownHelpPage() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible())
      if (auto* b = w->findChild<ui::HelpBrowser*>()) return b;
  return nullptr;
}

// Puts the steps on `script`, then the closing of the windows the steps
// awaited that are still open. `shown`: the help page last seen, for a
// failure's message (it must outlive the script's run).
inline void AddHelpSteps(WindowScript& script, ui::CFrameBase* frame, const std::vector<Step>& steps,
                         std::string& shown) {
  auto window = [frame](const char* title) -> QWidget* {
    return *title ? FindWindow(QString::fromUtf8(title)) : frame;
  };
  std::vector<QString> opened;  // closed at the end, innermost first
  for (const Step& step : steps) {
    const QString title = QString::fromUtf8(step.window ? step.window : "");
    switch (step.kind) {
      case Step::command:
        script.Do("command " + std::to_string(step.id), [frame, id = step.id] { frame->RunCommand(id); });
        break;
      case Step::button:
        script.WaitUntil(std::string("button ") + step.name, [window, step] {
          QWidget* w = window(step.window);
          auto* b =
              w ? qobject_cast<QAbstractButton*>(ChildByName(w, QString::fromUtf8(step.name))) : nullptr;
          return b && b->isVisible() && b->isEnabled();
        });
        script.Do(std::string("press ") + step.name, [window, step] {
          QWidget* w = window(step.window);
          auto* b =
              w ? qobject_cast<QAbstractButton*>(ChildByName(w, QString::fromUtf8(step.name))) : nullptr;
          ASSERT_NE(b, nullptr) << "no button " << step.name;
          b->click();
        });
        break;
      case Step::wait:
        script.WaitForWindow(title);
        opened.push_back(title);
        break;
      case Step::answer_yes:
        script.WaitUntil("the question", [title] { return qobject_cast<QMessageBox*>(FindWindow(title)); });
        script.Do("Yes", [title] {
          auto* box = qobject_cast<QMessageBox*>(FindWindow(title));
          for (QAbstractButton* b : box->buttons()) {
            const QMessageBox::ButtonRole role = box->buttonRole(b);
            if (role == QMessageBox::YesRole || role == QMessageBox::AcceptRole) return b->click();
          }
          ADD_FAILURE() << "no Yes in the question";
        });
        break;
      case Step::f1:
      case Step::help_button: {
        const std::string what = std::string(step.kind == Step::f1 ? "F1" : "help button") + " in \"" +
                                 step.window + "\"" +
                                 (step.tab >= 0 ? " page " + std::to_string(step.tab) : "");
        script.Do(what, [window, step] {
          QWidget* w = window(step.window);
          ASSERT_NE(w, nullptr);
          if (step.kind == Step::help_button) {
            auto* b = qobject_cast<QAbstractButton*>(ChildByName(w, QString::fromUtf8(step.name)));
            ASSERT_NE(b, nullptr) << "no button " << step.name;
            b->click();
            return;
          }
          if (step.tab >= 0) {
            auto* tabs = w->findChild<QTabWidget*>();
            ASSERT_NE(tabs, nullptr);
            ASSERT_LT(step.tab, tabs->count());
            tabs->setCurrentIndex(step.tab);
          }
          QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_F1);
        });
        const QString text = QString::fromStdString(help_fixture::context_page_text(step.context));
        script.WaitUntil(what + ": the page of context " + std::to_string(step.context), [text, &shown] {
          ui::HelpBrowser* page = ShownHelpPage();
          if (page) shown = page->toPlainText().trimmed().toStdString();
          return page && page->toPlainText().trimmed() == text;
        });
        // The help window closed, so that the next request shows its own.
        script.Do("close the help window", [] { ShownHelpPage()->window()->close(); });
        script.WaitUntil("the help window goes", [] { return ShownHelpPage() == nullptr; });
        break;
      }
    }
  }
  // The windows still open, innermost first (a wizard that closed itself
  // is left).
  for (auto it = opened.rbegin(); it != opened.rend(); ++it) {
    const QString title = *it;
    script.Do("close \"" + title.toStdString() + "\"", [title] {
      if (QWidget* w = FindWindow(title)) suite_test::CloseWindow(w);
    });
    script.WaitUntil("\"" + title.toStdString() + "\" goes",
                     [title] { return FindWindow(title) == nullptr; });
  }
}

// The context ids the steps expect.
inline void AddContexts(const std::vector<Step>& steps, std::vector<uint32_t>& ids) {
  for (const Step& step : steps)
    if (step.context) ids.push_back(step.context);
}

// The places of a program started under `root` for a help-request table:
// the user's folders, a family folder whose bin/ holds `program` and its
// help file with a page for each of `contexts`, and the machine store that
// names the family folder. Fails the test (and returns what it has) when
// the help file cannot be made.
inline ui::ProgramPlaces HelpRequestPlaces(const std::string& root, const std::string& program,
                                           const std::vector<uint32_t>& contexts) {
  ui::ProgramPlaces places;
  for (const char* sub : {"home", "config", "cache", "data", "run", "photos", "family/bin"})
    std::filesystem::create_directories(root + "/" + sub);
  std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
  places.folders.home = root + "/home";
  places.folders.config_home = root + "/config";
  places.folders.cache_home = root + "/cache";
  places.folders.data_home = root + "/data";
  places.folders.runtime_dir = root + "/run";
  const std::string family = root + "/family";
  const std::string help = program + ".chm";
  EXPECT_FALSE(help_fixture::build_help_file_with_contexts(root + "/help", help, contexts).empty());
  std::filesystem::copy_file(root + "/help/" + help, family + "/bin/" + help);
  places.folders.program_file = family + "/bin/" + program;
  EXPECT_TRUE(write_file(root + "/machine.ini", "[SOFTWARE\\Tovra\\Corvel\\7.0]\nTop=" + family + "\n"));
  places.machine_store = root + "/machine.ini";
  return places;
}

// Runs one row of a help-request table over the program's main window: every
// step's page shows, and no help window is left open afterwards.
inline void RunHelpRequestRow(ui::CFrameBase* frame, const char* name, const std::vector<Step>& steps) {
  WindowScript script;
  std::string shown;
  AddHelpSteps(script, frame, steps, shown);
  EXPECT_TRUE(script.Run(15000, {frame}))
      << name << ": " << script.failure() << "; the help page shows \"" << shown << "\"";
  ui::HelpBrowser* left = ShownHelpPage();
  EXPECT_EQ(left, nullptr) << name << ": the help window stays";
  if (left) left->window()->close();
}

}  // namespace suite_test
