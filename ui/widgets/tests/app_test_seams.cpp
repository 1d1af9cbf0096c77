// app_test_seams.cpp - the image programs' application tests' set-up.
#include "app_test_seams.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>

#include "file_io.h"
#include "grid_view.h"
#include "single_instance.h"

namespace ui_test {

// Records every request. It accepts only when the test preset files is not empty, and it hands
// back the request's preview unchanged.
ui::ChooserResult FakeChooser::ChooseImages(QWidget*, const ui::ChooserRequest& request) {
  requests.push_back(request);
  ui::ChooserResult r;
  r.accepted = !files.empty();
  r.files = files;
  r.preview = request.preview;
  return r;
}

// The folder chooser always answers cancelled and leaves the path untouched.
bool FakeChooser::ChooseFolder(QWidget*, const ui::FolderRequest&, std::string&) { return false; }

// Records the save request and always answers cancelled, so the path argument stays as the caller
// gave it.
bool FakeChooser::ChooseSaveFile(QWidget*, const ui::SaveRequest& request, std::string&) {
  save_requests.push_back(request);
  return false;
}

// The tree sits under "<program>_app", relative to the current folder. The run folder is made
// owner-only, as a runtime folder is expected to be.
AppTestSeams::AppTestSeams(const std::string& program_name) : program(program_name), dir(program + "_app") {
  namespace fs = std::filesystem;
  for (const char* sub : {"home", "config", "cache", "data", "run", "images", "bin"})
    fs::create_directories(dir / sub);
  ::chmod((dir / "run").c_str(), 0700);
  folders.home = dir / "home";
  folders.config_home = dir / "config";
  folders.cache_home = dir / "cache";
  folders.data_home = dir / "data";
  folders.runtime_dir = dir / "run";
  folders.program_file = dir / ("bin/" + program);
}

// Points the services at this fixture's own user store, launcher and fakes. The machine store is
// the caller's, so each test chooses its contents.
void AppTestSeams::FillServices(ui::AppServicesBase& s, platform::KeyStore& machine) {
  s.user_store = &user;
  s.machine_store = &machine;
  s.launcher = &launcher;
  s.folders = folders;
  s.prompter = &prompter;
  s.chooser = &chooser;
}

// The second process is the built program run with the same user folders, so it looks for the same
// running instance. A failed start ends only this function, through ASSERT.
void AppTestSeams::StartSecond(const std::vector<std::string>& args) {
  second = std::make_unique<suite_test::SecondStart>(
      suite_test::built_program(program), args,
      suite_test::UserEnvironment{folders.home, folders.config_home, folders.cache_home, folders.data_home,
                                  folders.runtime_dir});
  ASSERT_TRUE(second->started());
}

// While waiting, this process's event loop keeps running in 10 ms steps, so it can take what the
// second start hands over.
void AppTestSeams::WaitForSecond() {
  ASSERT_TRUE(second->wait([] { QTest::qWait(10); }));
}

// Writes the list file and starts the second with "-ini <path>". The second must exit with 0.
void AppTestSeams::HandOverList(const std::string& name, const std::vector<std::string>& files) {
  suite_test::write_image_list(dir / name, files);
  StartSecond({"-ini", dir / name});
  WaitForSecond();
  EXPECT_EQ(second->exit_code(), 0);
}

// While an application-modal dialog is up, the handed list is not opened. After the dialog closes,
// it waits up to 100 × 10 ms for one title, the file's stem, e.g. "a/b.png" gives "b".
void AppTestSeams::ExpectListWaitsForModalDialog(QWidget* frame, const std::string& file,
                                                 const std::function<std::vector<std::string>()>& titles) {
  QDialog box(frame);
  box.setWindowModality(Qt::ApplicationModal);
  box.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &box);
  HandOverList("M.ini", {file});
  EXPECT_TRUE(titles().empty());
  box.close();
  for (int i = 0; i < 100 && titles().empty(); ++i) QTest::qWait(10);
  EXPECT_EQ(titles(), (std::vector<std::string>{std::filesystem::path(file).stem().string()}));
}

// This process takes the instance lock first. A second start then has no first instance to hand
// the empty list to, and must still exit with 0.
void AppTestSeams::ExpectLockHeldEndsTheSecondSilently(const char* instance_name) {
  platform::SingleInstance first(folders.instance_folder_path(), instance_name);
  ASSERT_EQ(first.FindPreviousInstance(), platform::SingleInstance::Found::first);
  HandOverList("N.ini", {});
}

// Searches submenus first, recursively. Any action with an icon at any depth answers true.
bool AnyMenuIcon(const QMenu* menu) {
  for (QAction* a : menu->actions()) {
    if (a->menu() && AnyMenuIcon(a->menu())) return true;
    if (!a->icon().isNull()) return true;
  }
  return false;
}

// Cell origin plus half the cell, e.g. a 100×80 cell gives an offset of (50, 40).
QPoint CellCentre(const ui::CGridView& view, int index) {
  return view.CellOriginInViewport(index) +
         QPoint(view.grid().cell_width() / 2, view.grid().cell_height() / 2);
}

// Half a column gap left of the cell's origin, at mid height, e.g. a gap of 8 gives an offset of 4
// pixels to the left.
QPoint GapBefore(const ui::CGridView& view, int index) {
  return view.CellOriginInViewport(index) +
         QPoint(-view.grid().column_gap / 2, view.grid().cell_height() / 2);
}

}  // namespace ui_test
