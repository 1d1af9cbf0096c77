// app_test_seams.cpp - the image programs' application tests' set-up.
#include "app_test_seams.h"

#include <QAction>
#include <QMenu>

#include <sys/stat.h>

#include <filesystem>

#include "grid_view.h"

namespace ui_test {

ui::ChooserResult FakeChooser::ChooseImages(QWidget*, const ui::ChooserRequest& request) {
  requests.push_back(request);
  ui::ChooserResult r;
  r.accepted = !files.empty();
  r.files = files;
  r.preview = request.preview;
  return r;
}

bool FakeChooser::ChooseFolder(QWidget*, const ui::FolderRequest&, std::string&) { return false; }

bool FakeChooser::ChooseSaveFile(QWidget*, const ui::SaveRequest& request, std::string&) {
  save_requests.push_back(request);
  return false;
}

AppTestSeams::AppTestSeams(const std::string& program) : dir(program + "_app") {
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

void AppTestSeams::FillServices(ui::AppServicesBase& s, platform::KeyStore& machine) {
  s.user_store = &user;
  s.machine_store = &machine;
  s.launcher = &launcher;
  s.folders = folders;
  s.prompter = &prompter;
  s.chooser = &chooser;
}

bool AnyMenuIcon(const QMenu* menu) {
  for (QAction* a : menu->actions()) {
    if (a->menu() && AnyMenuIcon(a->menu())) return true;
    if (!a->icon().isNull()) return true;
  }
  return false;
}

QPoint CellCentre(const ui::CGridView& view, int index) {
  return view.CellOriginInViewport(index) + QPoint(view.grid().cell_width() / 2, view.grid().cell_height() / 2);
}

QPoint GapBefore(const ui::CGridView& view, int index) {
  return view.CellOriginInViewport(index) + QPoint(-view.grid().column_gap / 2, view.grid().cell_height() / 2);
}

}  // namespace ui_test
