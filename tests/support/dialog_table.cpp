// The image programs' dialog-table harness: the program's world, frame
// commands, and the walk through a row's windows.
#include "dialog_table.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frame_base.h"
#include "help_fixture.h"
#include "widget_test_util.h"

namespace suite_test {

// Each run gets its own folders under the scratch directory, and HOME and the XDG variables point
// into them, so the program's settings, caches and data land there. The runtime folder is made
// owner-only, as the XDG base-directory rules expect of it.
ProgramWorld::ProgramWorld(const std::string& tag) : scratch(tag), root(scratch.path()) {
  for (const char* d : {"home", "config", "cache", "data", "run", "bin", "photos"})
    std::filesystem::create_directories(root + "/" + d);
  std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
  setenv("HOME", (root + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
  started_ = root + "/opened.txt";
  // The recorder script appends its own file name and its arguments as one line of opened.txt. For
  // example, "xdg-open /p/a.png" logs the line "xdg-open /p/a.png".
  const std::string script =
      "#!/bin/sh\nprintf '%s %s\\n' \"$(basename \"$0\")\" \"$*\" >> '" + started_ + "'\n";
  recorder.assign(script.begin(), script.end());
  EXPECT_TRUE(InstallRecorder(root + "/bin/xdg-open"));
  // The recorder's bin folder goes first on PATH, so xdg-open resolves to the recorder and opening
  // a file or link is logged instead of carried out. When PATH is unset the lookup falls back to
  // /usr/bin:/bin.
  const char* path = std::getenv("PATH");
  setenv("PATH", (root + "/bin:" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
}

// The same script can be installed under several names with mode 0755, and each copy logs its own
// base name.
bool ProgramWorld::InstallRecorder(const std::string& path) const { return write_file(path, recorder, 0755); }

// Returns the whole log; when nothing has run since ForgetStarted the file is missing and the
// result is empty.
std::string ProgramWorld::Started() const {
  std::ifstream in(started_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Removes the log so that a later Started shows only launches made after this call.
void ProgramWorld::ForgetStarted() const { std::filesystem::remove(started_); }

std::string FamilyFolder(const ProgramWorld& world) { return world.root + "/family"; }

// ASSERT failures here return only from this function, so callers must check for a fatal failure
// before using photos or places.
void PrepareTableWorld(const ProgramWorld& world, const TableProgram& program,
                       std::vector<std::string>& photos, ui::ProgramPlaces& places) {
  const std::string& root = world.root;
  for (int i = 0; i < 2; ++i) {
    QImage photo(program.photo_width, program.photo_height, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
      for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x % 256, y, i ? 200 : 40));
    const std::string file = root + "/photos/photo" + std::to_string(i + 1) + ".png";
    ASSERT_TRUE(photo.save(QString::fromStdString(file)));
    photos.push_back(file);
  }
  // The family folder: the built data, the help file, the page editor.
  const char* build = std::getenv("SUITE_BIN_DIR");
  ASSERT_NE(build, nullptr) << "SUITE_BIN_DIR is not set";
  const std::string family = FamilyFolder(world);
  const std::string name = program.name;
  std::filesystem::create_directories(family + "/bin");
  // The data folder is linked from the build tree rather than copied, so it needs SUITE_BIN_DIR to
  // be set to that tree.
  std::filesystem::create_directory_symlink(std::string(build) + "/" + program.data,
                                            family + "/" + program.data);
  ASSERT_FALSE(help_fixture::build_help_file(root + "/help", name + ".chm").empty());
  std::filesystem::copy_file(root + "/help/" + name + ".chm", family + "/bin/" + name + ".chm");
  places.folders.program_file = family + "/bin/" + name;
  // The page editor is the recorder under the name crvpage, so starting it shows up in Started.
  ASSERT_TRUE(world.InstallRecorder(family + "/bin/crvpage"));
  places.machine_store = root + "/machine.ini";
  ASSERT_TRUE(write_file(places.machine_store, "[SOFTWARE\\Tovra\\Corvel\\7.0]\nTop=" + family + "\n"));
}

// Appends to the store; success is judged after close, so a failed final flush also counts as
// failure.
bool AddToMachineStore(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::app);
  out << text;
  out.close();
  return bool(out);
}

void TriggerFrameCommand(ui::CFrameBase& frame, FrameInput how, unsigned id) {
  switch (how) {
    case FrameInput::menu: {
      QAction* a = ui::FindCommand(frame.GetMenuRoot(), id);
      ASSERT_NE(a, nullptr) << "no menu command " << id;
      ASSERT_TRUE(a->isEnabled()) << "menu command " << id << " disabled";
      a->trigger();
      return;
    }
    case FrameInput::tool_bar:
      for (QToolBar* bar : frame.GetToolBars())
        for (QAction* a : bar->actions())
          if (a->data().toUInt() == id) {
            // The button itself is clicked rather than its action triggered, so a disabled button
            // fails the test instead of running the command.
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
            ASSERT_NE(button, nullptr);
            ASSERT_TRUE(button->isEnabled()) << "tool-bar button " << id << " disabled";
            button->click();
            return;
          }
      FAIL() << "no tool-bar button " << id;
    // Accelerators are triggered directly, with no check that they are enabled.
    case FrameInput::key:
      for (QAction* a : frame.GetAccelerators())
        if (a->data().toUInt() == id) {
          a->trigger();
          return;
        }
      FAIL() << "no key for " << id;
  }
}

void PressButton(QWidget* window, const char* name) {
  auto* button = qobject_cast<QAbstractButton*>(ChildByName(window, QString::fromUtf8(name)));
  ASSERT_NE(button, nullptr) << "no button " << name;
  ASSERT_TRUE(button->isEnabled()) << "button " << name << " disabled";
  button->click();
}

// The first list holding an exact-text match gets it as its current item; nothing is activated or
// double-clicked.
void ChooseListEntry(QWidget* window, const char* text) {
  for (QListWidget* list : window->findChildren<QListWidget*>()) {
    const QList<QListWidgetItem*> found = list->findItems(QString::fromUtf8(text), Qt::MatchExactly);
    if (!found.isEmpty()) {
      list->setCurrentItem(found.front());
      return;
    }
  }
  FAIL() << "no list entry " << text;
}

// The frame is never closed; each other window has up to five seconds to disappear before the step
// fails.
void CloseOpenWindows(const std::vector<QString>& names, QWidget* frame) {
  for (const QString& name : names)
    if (QWidget* w = FindWindow(name); w && w != frame) {
      CloseWindow(w);
      QTRY_VERIFY_WITH_TIMEOUT(FindWindow(name) == nullptr, 5000);
    }
}

// A window may remain open if it is the frame or is named by may_stay.
void ExpectWindowsGone(const std::vector<QString>& names, QWidget* frame, const QString& may_stay) {
  for (const QString& name : names) {
    QWidget* left = FindWindow(name);
    EXPECT_TRUE(left == nullptr || left == frame || name == may_stay)
        << name.toStdString() << " is still open";
  }
}

// The check runs when the script reaches this step, against under_ as it is then: the window shown
// most recently.
void DialogWalk::WaitForButton(const char* name) {
  const QString button = QString::fromUtf8(name);
  script_.WaitUntil("button \"" + button.toStdString() + "\" can be pressed", [this, button] {
    auto* b = qobject_cast<QAbstractButton*>(ChildByName(under_, button));
    return b && b->isVisible() && b->isEnabled();
  });
}

// A match makes the window under_ and pushes it on shown_. With message text, only a message box
// whose text contains it counts. Dialog hint problems are collected here and reported by Run.
void DialogWalk::WaitForWindow(const QString& name, const char* message_text) {
  const QString text = message_text ? QString::fromUtf8(message_text) : QString();
  const bool message = message_text != nullptr;
  script_.WaitUntil("window \"" + name.toStdString() + "\" shows", [this, name, text, message] {
    QWidget* w = FindWindow(name);
    if (!w || w == frame_) return false;
    if (message) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->text().contains(text)) return false;
    }
    under_ = w;
    shown_.push_back(w);
    seen_ << name;
    if (qobject_cast<QDialog*>(w))
      if (const std::string problem = DialogHintsProblem(w); !problem.empty())
        not_dialogs_ << name + QStringLiteral(": ") + QString::fromStdString(problem);
    return true;
  });
}

// The answered box is popped from shown_ before its button is clicked, so later steps act on the
// window beneath it, or on the frame once none is left. Yes takes the first button with the Yes or
// Accept role; no takes the first with the No role.
void DialogWalk::Answer(const QString& name, bool yes) {
  script_.Do("answer \"" + name.toStdString() + "\"", [this, name, yes] {
    // The next step acts on the window under the answered box.
    shown_.pop_back();
    under_ = shown_.empty() ? frame_ : shown_.back();
    auto* box = qobject_cast<QMessageBox*>(FindWindow(name));
    ASSERT_NE(box, nullptr);
    QAbstractButton* answer = nullptr;
    for (QAbstractButton* b : box->buttons()) {
      const QMessageBox::ButtonRole role = box->buttonRole(b);
      if (!answer && (yes ? role == QMessageBox::YesRole || role == QMessageBox::AcceptRole
                          : role == QMessageBox::NoRole))
        answer = b;
    }
    ASSERT_NE(answer, nullptr);
    answer->click();
  });
}

// Windows opened by the row are closed in reverse order, the last opened first, after the row's
// own steps; the frame is passed to the script as the window to keep open.
bool DialogWalk::Run(int wait_ms) {
  for (auto it = open_.rbegin(); it != open_.rend(); ++it) script_.Close(*it);
  const bool passed = script_.Run(wait_ms, {frame_});
  // Every dialog the row opened is a dialog to the window manager: close
  // button only.
  EXPECT_TRUE(not_dialogs_.isEmpty()) << not_dialogs_.join("; ").toStdString();
  return passed;
}

std::string DialogWalk::Seen() const { return "(seen: " + seen_.join(", ").toStdString() + ")"; }

}  // namespace suite_test
