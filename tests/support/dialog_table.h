// The image programs' dialog tables on an X server, once: a program's real
// composition is started in a world of its own, each row presses menu
// commands, tool-bar buttons, keys and dialog buttons, waits for the
// windows they open, answers or closes them, and checks that all have
// gone. A program's test keeps only its rows and what is its own (a check
// of what a step shows, a way a window goes, what it prepares in its
// world). Part of the Qt test support (`suite_dialog_table`).
#pragma once

#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "file_io.h"
#include "program_composition.h"
#include "scratch_dir.h"
#include "window_script.h"

class QWidget;

namespace ui {
class CFrameBase;
}

namespace suite_test {

// The outside world of a program: HOME and the XDG folders in a scratch
// folder (set in the environment), a "photos" folder, and the desktop
// opener on PATH, a script that appends "<program> <arguments>" to a file.
struct ProgramWorld {
  explicit ProgramWorld(const std::string& tag);
  // The recorder script again under another name (a program in the family
  // folder, ...): it writes down how it was started in the same file.
  bool InstallRecorder(const std::string& path) const;
  // What the outside programs were started with since the last Forget.
  std::string Started() const;
  void ForgetStarted() const;

  ScratchDir scratch;
  std::string root;
  Bytes recorder;

 private:
  std::string started_;
};

// Before a row: the document holds the two photos (opened when missing),
// the first `selected` of them selected, and the frame's commands updated.
template <class App>
void OpenTwoAndSelect(App& app, const std::vector<std::string>& photos, int selected,
                      unsigned select_all_id) {
  while (app.document()->GetCount() < 2)
    ASSERT_TRUE(app.OpenDocumentFile(photos[static_cast<size_t>(app.document()->GetCount())]));
  app.frame()->RunCommand(select_all_id);
  for (int i = selected; i < app.document()->GetCount(); ++i) app.document()->SelectItem(i, false);
  ASSERT_EQ(app.document()->GetSelectedCount(), selected);
  app.frame()->UpdateCommandUI();
}

// How a step reaches a frame command.
enum class FrameInput { menu, tool_bar, key };

// Runs command `id` of the frame the way `how` says; the command must be
// there and enabled (a test assertion otherwise).
void TriggerFrameCommand(ui::CFrameBase& frame, FrameInput how, unsigned id);
// Clicks the enabled button `name` (object name or text) of `window`.
void PressButton(QWidget* window, const char* name);
// Makes the entry `text` current in the list of `window` that holds it.
void ChooseListEntry(QWidget* window, const char* text);

// Closes the windows of these titles that are open already (the welcome
// window) before a row starts.
void CloseOpenWindows(const std::vector<QString>& names, QWidget* frame);
// A test failure for each window of these titles still open after a row,
// apart from the frame and the window `may_stay`.
void ExpectWindowsGone(const std::vector<QString>& names, QWidget* frame, const QString& may_stay);

// One row's walk through the windows, on a WindowScript: where the next
// button is pressed (the newest window not answered), what showed, and
// which dialogs a window manager would not take for dialogs.
class DialogWalk {
 public:
  DialogWalk(WindowScript& script, QWidget* frame) : script_(script), frame_(frame), under_(frame) {}

  // The window the next step acts on (read when the step runs).
  QWidget* under() const { return under_; }
  // Waits until the button `name` of that window can be pressed.
  void WaitForButton(const char* name);
  // Waits for the window `name` (a message box whose text holds
  // `message_text`, when given); it becomes the window under the next step.
  void WaitForWindow(const QString& name, const char* message_text = nullptr);
  // Answers the message box `name` Yes (or OK), or No; the next step acts
  // on the window under it.
  void Answer(const QString& name, bool yes);
  // The window `name` stays open to the end of the row, then is closed.
  void KeepOpen(const QString& name) { open_.push_back(name); }
  QString LastKeptOpen() const { return open_.empty() ? QString() : open_.back(); }
  void DropLastKeptOpen() { open_.pop_back(); }
  // Closes the kept windows, innermost first, runs the script and checks
  // that every dialog looked like one; true when every step passed.
  bool Run(int wait_ms);
  // "(seen: ...)" for a failure message.
  std::string Seen() const;

 private:
  WindowScript& script_;
  QWidget* frame_;
  QWidget* under_;
  std::vector<QWidget*> shown_;  // the windows the steps opened, newest last
  std::vector<QString> open_;    // windows to close, innermost last
  QStringList seen_;
  QStringList not_dialogs_;  // dialogs whose window-manager hints are not a dialog's
};

// ---- The table ----

// The words of a table's rows, for `using namespace suite_test::table`.
namespace table {

// How a step opens its window: a command of the frame (its menu, its tool
// bar, a key of its accelerators); a button (object name or text, `button`)
// of the window the step before opened, none when the window comes by
// itself; the entry `button` made current in a list of that window; or the
// picture `button` of the world's photos, made at test time, opened into
// the document.
enum class How { menu, tool_bar, key, button, item, open };

// What the step expects: a window by title or object name (a message box
// whose text holds `text`), an outside program started ("<program>
// <arguments>" holds `text`), nothing new (a wizard's Next), or what the
// program's own check of the step finds (DialogTable::Check).
enum class Shows { window, message, opener, nothing, check };

// How the window goes again: closed as a user who agrees to nothing (after
// the steps below it), answered Yes (or OK) or No at once, or the program's
// own way (DialogTable::Finish), which ends the row.
enum class Then { close, accept, answer_no, own };

struct Step {
  How how;
  unsigned id;         // command id (menu, tool bar, key)
  const char* button;  // object name or button text, list entry, picture
  Shows shows;
  const char* window;  // title or object name
  const char* text;    // message text part, or what the started program got
  Then then = Then::close;
};

struct Row {
  const char* name;
  int selected;  // photos selected before the first step (of two)
  std::vector<Step> steps;
};

inline constexpr const char* kNoWindow = "";  // an outside program, or nothing

}  // namespace table
using namespace table;

// The test's name of a row.
inline std::string RowName(const ::testing::TestParamInfo<Row>& info) { return info.param.name; }

// What a program's table starts from.
struct TableProgram {
  const char* name;               // the program file in the family's bin/, and "<name>.chm" beside it
  const char* data;               // the build's data folder, linked into the family folder
  int photo_width, photo_height;  // the two photos every row starts with
  unsigned select_all;            // the command that selects every photo
  const char* welcome;            // the window that may stay open after a row
};

// The world of a table: the two photos drawn into the world's photos
// (`photos`); the family folder (`FamilyFolder`) with the build's data
// folder, bin/ holding the help file and the page editor (a recorder), the
// program file named there; a machine store naming the family folder.
void PrepareTableWorld(const ProgramWorld& world, const TableProgram& program,
                       std::vector<std::string>& photos, ui::ProgramPlaces& places);
std::string FamilyFolder(const ProgramWorld& world);
// Adds `text` (sections and values) to the machine store at `path`.
bool AddToMachineStore(const std::string& path, const std::string& text);

// The program's profile as the user left it before the program starts:
// the profile store of `places`, under the program's profile key and
// application title.
struct UserProfile {
  UserProfile(const ui::ProgramPlaces& places, std::string_view key, std::string_view title)
      : store(places.folders.profile_store_path()), profile(store, std::string(key), std::string(title)) {}
  platform::FileKeyStore store;
  platform::Profile profile;
};

// A program's table: `Fixture` derives from it, names `kProgram` (a
// TableProgram) and may hide `Prepare` (what it adds to the world before
// the program starts) and override the hooks; its one test calls RunRow.
// `Program` is the program's composition, as main builds it.
template <class Fixture, class Program>
class DialogTable : public ::testing::TestWithParam<Row> {
 public:
  using App = std::remove_reference_t<decltype(std::declval<Program&>().app())>;

  static void SetUpTestSuite() {
    world_ = new ProgramWorld(std::string(Fixture::kProgram.name) + "-dialogs");
    ui::ProgramPlaces places;
    PrepareTableWorld(*world_, Fixture::kProgram, photos_, places);
    if (HasFatalFailure()) return;
    Fixture::Prepare(places);
    if (HasFatalFailure()) return;
    program_ = new Program(places);
    ASSERT_EQ(program_->app().InitInstance({}), App::Start::run);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(program_->app().frame()));
  }

  static void TearDownTestSuite() {
    if (program_) program_->app().ExitInstance();
    delete program_;
    program_ = nullptr;
    delete world_;
    world_ = nullptr;
    photos_.clear();
  }

 protected:
  // Before the program starts: its own files, profile values, ...
  static void Prepare(ui::ProgramPlaces&) {}

  // Before a row's steps, once its photos are open and selected.
  virtual void BeforeRow() {}
  // What is wrong with what the step `step` (Shows::check) shows; empty
  // when it shows what it should.
  virtual std::string Check(const Step& step) { return std::string("no check for ") + step.button; }
  // The window `name` of the step goes the program's own way (Then::own).
  virtual void Finish(const Step& step, const QString& name, WindowScript& script, DialogWalk& walk) {
    (void)step, (void)name, (void)walk;
    script.Do("finish", [] { FAIL() << "no way of its own for the window to go"; });
  }
  // After a row's walk; `passed`: every step passed.
  virtual void AfterRow(bool passed) { (void)passed; }

  void SetUp() override {
    ASSERT_NE(program_, nullptr);
    OpenTwoAndSelect(program_->app(), photos_, GetParam().selected, Fixture::kProgram.select_all);
  }

  // Runs the row: each step pressed, what it shows waited for, each window
  // answered or closed, and every window the row opened gone at the end.
  void RunRow() {
    const Row& row = GetParam();
    QWidget* frame = program_->app().frame();
    std::vector<QString> windows;  // the row's windows and message boxes
    for (const Step& step : row.steps)
      if (step.shows == Shows::window || step.shows == Shows::message)
        windows.push_back(QString::fromUtf8(step.window));
    // A window that is open already (the welcome window) goes first.
    std::vector<QString> first;
    for (const Step& step : row.steps)
      if (step.shows == Shows::window) first.push_back(QString::fromUtf8(step.window));
    CloseOpenWindows(first, frame);
    world_->ForgetStarted();
    BeforeRow();

    WindowScript script;
    DialogWalk walk(script, frame);
    std::string problem;  // what the last check found
    for (const Step& step : row.steps) {
      const QString name = QString::fromUtf8(step.window);
      if (step.how == How::button && step.button) walk.WaitForButton(step.button);
      script.Do("press", [this, step, &walk] {
        // Only what this step starts counts (a window that comes by itself
        // was started by the step before).
        if (step.shows == Shows::opener && !(step.how == How::button && !step.button))
          world_->ForgetStarted();
        Trigger(step, walk.under());
      });
      if (step.shows == Shows::nothing) continue;
      if (step.shows == Shows::check) {
        script.WaitUntil("what " + std::string(step.button) + " shows passes the check",
                         [this, step, &problem] {
                           problem = Check(step);
                           return problem.empty();
                         });
        continue;
      }
      if (step.shows == Shows::opener) {
        const std::string end = step.text;
        script.WaitUntil("a program started with \"" + end + "\"",
                         [end] { return world_->Started().find(end) != std::string::npos; });
        continue;
      }
      walk.WaitForWindow(name, step.shows == Shows::message ? step.text : nullptr);
      if (step.then == Then::own) {
        Finish(step, name, script, walk);
        break;
      }
      if (step.then == Then::accept || step.then == Then::answer_no) {
        walk.Answer(name, step.then == Then::accept);
        continue;
      }
      walk.KeepOpen(name);
    }
    const bool passed = walk.Run(10000);
    EXPECT_TRUE(passed) << row.name << ": " << script.failure() << " " << walk.Seen()
                        << "; programs started: " << world_->Started()
                        << (problem.empty() ? "" : "; " + problem);
    AfterRow(passed);
    // Everything the row opened has gone again.
    ExpectWindowsGone(windows, frame, QString::fromUtf8(Fixture::kProgram.welcome));
  }

  static App& app() { return program_->app(); }

  static inline ProgramWorld* world_ = nullptr;
  static inline Program* program_ = nullptr;
  static inline std::vector<std::string> photos_;

 private:
  // Presses what the step names.
  void Trigger(const Step& step, QWidget* under) {
    switch (step.how) {
      case How::menu:
        return TriggerFrameCommand(*app().frame(), FrameInput::menu, step.id);
      case How::tool_bar:
        return TriggerFrameCommand(*app().frame(), FrameInput::tool_bar, step.id);
      case How::key:
        return TriggerFrameCommand(*app().frame(), FrameInput::key, step.id);
      case How::button:
        if (!step.button) return;  // the window comes by itself
        return PressButton(under, step.button);
      case How::item:
        return ChooseListEntry(under, step.button);
      case How::open:
        ASSERT_TRUE(app().OpenDocumentFile(world_->root + "/photos/" + step.button));
        return;
    }
  }
};

}  // namespace suite_test
