// The hand-over receiver on a real instance: a second instance's message,
// sent from another thread while the event loop runs, brings the window and
// then its modal dialog forward before the program's handler sees it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMainWindow>

#include <atomic>
#include <filesystem>
#include <thread>

#include "hand_over_receiver.h"
#include "scratch_dir.h"

namespace {

constexpr const char* kName = "Hand Over Test";

// Runs the event loop until `done` or a generous limit (a failure, never a
// measured time).
template <typename Done>
void SpinUntil(Done done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool SendFromSecond(const std::string& folder, const platform::HandOver& message) {
  platform::SingleInstance second(folder, kName);
  if (second.FindPreviousInstance() != platform::SingleInstance::Found::running) return false;
  return second.PassHandOver(message);
}

TEST(HandOverReceiver, MessageRestoresTheWindowThenTheHandlerRuns) {
  suite_test::ScratchDir dir{"handover"};
  const std::string folder = dir / "inst";
  platform::SingleInstance first(folder, kName);
  ASSERT_EQ(first.FindPreviousInstance(), platform::SingleInstance::Found::first);

  QMainWindow window;
  window.showMinimized();
  QApplication::processEvents();
  ASSERT_TRUE(window.isMinimized());
  auto* receiver = new ui::CHandOverReceiver(&window);
  std::vector<platform::HandOver> got;
  bool minimised_in_handler = true;
  ASSERT_TRUE(receiver->Start(&first, [&](const platform::HandOver& m) {
    minimised_in_handler = window.isMinimized();
    got.push_back(m);
  }));
  EXPECT_TRUE(receiver->listening());
  EXPECT_TRUE(std::filesystem::exists(first.SocketPath()));

  std::atomic<int> sent{-1};
  std::thread sender([&] {
    sent = SendFromSecond(folder, platform::HandOver{true, "/a b/list.ini"}) ? 1 : 0;
  });
  SpinUntil([&] { return sent != -1; });
  sender.join();
  ASSERT_EQ(sent, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].has_list);
  EXPECT_EQ(got[0].list_path, "/a b/list.ini");
  EXPECT_FALSE(minimised_in_handler);
  EXPECT_FALSE(window.isMinimized());

  // Stopping removes the socket: a later start finds an instance that shows
  // no window.
  receiver->Stop();
  EXPECT_FALSE(receiver->listening());
  EXPECT_FALSE(std::filesystem::exists(first.SocketPath()));
  platform::SingleInstance third(folder, kName);
  EXPECT_EQ(third.FindPreviousInstance(), platform::SingleInstance::Found::not_listening);
}

TEST(HandOverReceiver, TheActiveModalDialogComesForwardAfterTheWindow) {
  QMainWindow window;
  window.show();
  QDialog dialog(&window);
  dialog.setModal(true);
  dialog.show();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
  // The window's activation comes first, so the dialog is the one left active.
  ui::CHandOverReceiver::BringForward(&window);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), &dialog);
}

TEST(HandOverReceiver, WithoutAnInstanceNothingListens) {
  QMainWindow window;
  ui::CHandOverReceiver receiver(&window);
  EXPECT_FALSE(receiver.Start(nullptr));
  EXPECT_FALSE(receiver.listening());
}

}  // namespace
