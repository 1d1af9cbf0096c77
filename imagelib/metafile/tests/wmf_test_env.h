// wmf_test_env.h: set-up shared by the metafile test programs that draw
// with Qt: one offscreen QGuiApplication for the whole program, and a
// temporary folder removed with its contents.
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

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

// A fresh folder under the system's temporary folder; path() is empty when
// it could not be made.
class temp_dir {
 public:
  explicit temp_dir(const std::string& prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
    if (::mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~temp_dir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;

  const std::string& path() const { return path_; }

  // Writes bytes to name inside the folder; the file's path.
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string p = (std::filesystem::path(path_) / name).string();
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
  }

 private:
  std::string path_;
};

}  // namespace wmftest
