// A user's file replaced by a FIFO: every way the programs open a user's
// file refuses it at once instead of waiting for a writer that never
// comes. Each open runs on its own thread; one that has not returned
// within the time limit fails the test, and the FIFO is then opened for
// writing so the blocked thread can finish.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "chm_file.h"
#include "dimagefile.h"
#include "image_file.h"
#include "ini_file.h"
#include "photo_image.h"
#include "scratch_dir.h"
#include "thumbnail_item.h"
#include "utilities.h"
#include "vwmf.h"
#include "wmf_test_env.h"

namespace {

using suite_test::ScratchDir;

struct Opener {
  const char* name;
  const char* file;  // the FIFO's name: some paths choose by extension
  // True when the open refused the file (what every path must do); the
  // time limit around it is checked for every path.
  std::function<bool(const std::string& path, const ScratchDir& dir)> refuses;
};

const Opener kOpeners[] = {
    {"SigiloThumbnail", "photo.png",
     [](const std::string& path, const ScratchDir&) {
       sigilo::CThumbnailItem item(path);
       return item.BuildThumbnail(true, sigilo::ItemServices{}) == 0;
     }},
    {"FileLayerInfoMif", "photo.mif",
     [](const std::string& path, const ScratchDir&) {
       // A container that does not decode gets the default size: the
       // check is that the call returns.
       dImageInfo info;
       ReadImageInfo(info, path);
       return true;
     }},
    {"FileLayerLoad", "photo.mif",
     [](const std::string& path, const ScratchDir&) {
       const dImagePtr<dDirectImage> image(LoadImageFitted(path, 32, 32, Fit::always, 0));
       return image == nullptr;
     }},
    {"QtvInfoMif", "photo.mif",
     [](const std::string& path, const ScratchDir&) {
       dImageInfo info;
       ReadImageFileInfo(info, path);
       return true;
     }},
    {"CodecPng", "photo.png",
     [](const std::string& path, const ScratchDir&) {
       dPNGImageFile png;
       return png.read(path.c_str()) <= 0;
     }},
    {"Metafile", "drawing.wmf",
     [](const std::string& path, const ScratchDir&) {
       vWmf wmf;
       return !wmf.read_file(path);
     }},
    {"CopyFileBlocks", "photo.jpg",
     [](const std::string& path, const ScratchDir& dir) {
       return CopyFileBlocks(path, dir / "copy.jpg", nullptr) == 0;
     }},
    {"HelpFile", "help.chm",
     [](const std::string& path, const ScratchDir&) { return platform::ChmFile::open(path) == nullptr; }},
    {"ImageList", "list.ini",
     [](const std::string& path, const ScratchDir&) {
       ui::IniFile ini;
       return ini.load(path) != ui::IniFile::LoadResult::ok;
     }},
};

class FifoInPlace : public ::testing::TestWithParam<Opener> {};

TEST_P(FifoInPlace, IsRefusedWithoutWaiting) {
  const Opener& o = GetParam();
  ScratchDir dir("fifo");
  const std::string path = dir / o.file;
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  std::packaged_task<bool()> task([&] { return o.refuses(path, dir); });
  std::future<bool> result = task.get_future();
  std::thread worker(std::move(task));
  const bool finished = result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // Free a blocked open: a writer appears and leaves at once, as often as
  // the path opens the FIFO again.
  for (int i = 0; i < 100 && result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready;
       ++i) {
    const int w = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (w >= 0) close(w);
    result.wait_for(std::chrono::milliseconds(100));
  }
  if (result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready)
    worker.join();
  else
    worker.detach();
  ASSERT_TRUE(finished) << "the open waited on the FIFO";
  EXPECT_TRUE(result.get());
}

INSTANTIATE_TEST_SUITE_P(Opens, FifoInPlace, ::testing::ValuesIn(kOpeners),
                         [](const ::testing::TestParamInfo<Opener>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new wmftest::qt_app_env("not_regular_test"));
  return RUN_ALL_TESTS();
}
