// wmf_test_env.h: set-up shared by the metafile test programs that draw
// with Qt: one offscreen QGuiApplication for the whole program, and a
// fixture written into a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdint>
#include <string>
#include <vector>

#include "file_io.h"
#include "scratch_dir.h"

namespace wmftest {

// Fonts need a GUI application object. Register once per program:
// ::testing::AddGlobalTestEnvironment(new qt_app_env("name")).
class qt_app_env : public ::testing::Environment {
 public:
  explicit qt_app_env(std::string name) : arg0_(std::move(name)) {}
  void SetUp() override {
    // Never a real display, whatever the runner passes on.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    argv_[0] = arg0_.data();
    app_ = new QGuiApplication(argc_, argv_);
  }
  void TearDown() override { delete app_; }

 private:
  std::string arg0_;
  int argc_ = 1;
  char* argv_[2] = {nullptr, nullptr};
  QGuiApplication* app_ = nullptr;
};

// Writes bytes to name inside the scratch folder; the file's path.
inline std::string write_in(const suite_test::ScratchDir& dir, const std::string& name,
                            const std::vector<uint8_t>& bytes) {
  const std::string path = dir / name;
  suite_test::write_file(path, bytes);
  return path;
}

}  // namespace wmftest
