// app_test_seams.h - what the offscreen tests of both image programs'
// application objects set up alike: the folders of a run inside a scratch
// folder, the recording seams, the services over them, and the probes of
// the main window (menu icons, cell points).
#pragma once

#include <QPoint>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_base.h"
#include "file_chooser.h"
#include "key_store.h"
#include "memory_key_store.h"
#include "modal_runner.h"
#include "recording_help_display.h"
#include "recording_launcher.h"
#include "recording_prompter.h"
#include "scratch_dir.h"
#include "second_start.h"
#include "user_folders.h"

class QMenu;
class QWidget;
namespace ui {
class CGridView;
}

namespace ui_test {

// The open command's chooser: answers with `files` (Cancel when there are
// none) and keeps every request; folders and save names are refused.
class FakeChooser : public ui::FileChooser {
 public:
  std::vector<std::string> files;
  std::vector<ui::ChooserRequest> requests;
  std::vector<ui::SaveRequest> save_requests;
  ui::ChooserResult ChooseImages(QWidget* parent, const ui::ChooserRequest& request) override;
  bool ChooseFolder(QWidget* parent, const ui::FolderRequest& request, std::string& folder) override;
  bool ChooseSaveFile(QWidget* parent, const ui::SaveRequest& request, std::string& path) override;
};

// The seams of an application test, with the user's folders of the run in
// a scratch folder named after the program: home, config, cache, data, run
// (0700), images and the program file bin/<program>.
class AppTestSeams {
 public:
  explicit AppTestSeams(const std::string& program);

  // The services over the test's stores and recording seams; the machine
  // store is the test's own (read-only), every other seam is the program's.
  void FillServices(ui::AppServicesBase& s, platform::KeyStore& machine);
  // A file in the images folder.
  std::string img(const std::string& name) const { return dir / ("images/" + name); }

  // The built program started a second time with this run's folders.
  void StartSecond(const std::vector<std::string>& args);
  // Runs this process's event loop (the receiver) until the second ends.
  void WaitForSecond();
  // A second start hands the image list `name` (in the scratch folder,
  // naming `files`) over and ends with status 0.
  void HandOverList(const std::string& name, const std::vector<std::string>& files);
  // With a modal dialog open over `frame` the handed-over list waits; it
  // is loaded once the dialog closes. `titles` reads the document.
  void ExpectListWaitsForModalDialog(QWidget* frame, const std::string& file,
                                     const std::function<std::vector<std::string>()>& titles);
  // An instance that is starting (or closing) holds the lock and does not
  // listen: a second start ends silently with status 0.
  void ExpectLockHeldEndsTheSecondSilently(const char* instance_name);

  const std::string program;
  suite_test::ScratchDir dir;
  platform::MemoryKeyStore user;
  platform::RecordingLauncher launcher;
  platform::RecordingPrompter prompter;
  FakeChooser chooser;
  platform::RecordingHelpDisplay help;
  ui::ScriptedModalRunner runner;
  platform::UserFolders folders;
  std::unique_ptr<suite_test::SecondStart> second;
};

// Whether any action of the menu tree has an icon.
bool AnyMenuIcon(const QMenu* menu);
// The centre of a cell, and a point in the gap in front of it, in viewport
// coordinates.
QPoint CellCentre(const ui::CGridView& view, int index);
QPoint GapBefore(const ui::CGridView& view, int index);

}  // namespace ui_test
