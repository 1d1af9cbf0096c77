// The stamp picture chooser: list, progress, OK, double click, browsing,
// the folder kept, help.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "file_io.h"
#include "sigilo_page_test_util.h"
#include "thumb_list_box.h"
#include "vwm_stamp_select_dlg.h"
#include "widget_test_util.h"

using platform::RecordingProgressSink;
using sigilo::CVWMStampSelectDlg;

namespace {

// A filled disc of radius 10 (squared distance under 100) centred at (16, 16) on the 32 x 32
// picture.
bool circle(int x, int y) { return (x - 16) * (x - 16) + (y - 16) * (y - 16) < 100; }
// Vertical stripes: 3 inked columns out of every 8.
bool bar(int x, int) { return x % 8 < 3; }
// Both diagonals of a 32 x 32 picture, since x == 31 - y is the anti-diagonal.
bool cross(int x, int y) { return x == y || x == 31 - y; }

// Three pictures and a GIF in `folder`.
void fill_folder(const std::string& folder) {
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(pagetest::write_mono_bmp(folder + "/丸.bmp", 32, 32, circle));
  ASSERT_TRUE(pagetest::write_mono_bmp(folder + "/縞.BMP", 48, 24, bar));
  ASSERT_TRUE(pagetest::write_mono_bmp(folder + "/x.bmp", 32, 32, cross));
  // The GIF holds only a header. The list count of 3 shows it is not listed next to the .bmp and
  // .BMP files.
  ASSERT_TRUE(suite_test::write_file(folder + "/anim.gif", std::string_view("GIF89a\x01\x00\x01\x00")));
}

// Runs the dialog while `script` acts on it; a dialog left open is
// cancelled.
int run(CVWMStampSelectDlg& dlg, const std::function<void()>& script) {
  // The timer is parented to the dialog and fires once exec() runs its loop. Rejecting a dialog
  // the script left open makes exec() return, so the test cannot hang.
  QTimer::singleShot(0, &dlg, [&] {
    script();
    if (dlg.isVisible()) dlg.reject();
  });
  return dlg.exec();
}

}  // namespace

TEST(StampSelect, ListsThePicturesWithProgress) {
  pagetest::FakeHost host;
  const std::string folder = host.path("stamps");
  fill_folder(folder);
  host.profile.write_string("Options", "VWM BMPdir", folder);
  CVWMStampSelectDlg dlg(host);
  // These start values differ from the expected ones, so a script that never ran shows up as a
  // failure.
  int count = -1;
  bool ok_enabled = true;
  QString edit;
  const int result = run(dlg, [&] {
    count = dlg.list()->GetCount();
    ok_enabled = dlg.okButton()->isEnabled();
    edit = dlg.folderEdit()->text();
    save_artifact(dlg.grab().toImage(), QStringLiteral("wizards/stamp_select"));
  });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(ok_enabled);
  EXPECT_EQ(edit.toStdString(), folder);
  std::vector<std::pair<int, uint32_t>> got;
  for (const RecordingProgressSink::Report& r : host.progress.reports) got.push_back({r.code, r.arg});
  // The expected reports are a first show with 1, then one show per picture carrying i*100/3 (0,
  // 33, 66 for three pictures) in the upper 16 bits and 1 in the lower, then complete.
  const std::vector<std::pair<int, uint32_t>> want = {{platform::PROGRESS_SHOW, 1},
                                                      {platform::PROGRESS_SHOW, (0u << 16) + 1},
                                                      {platform::PROGRESS_SHOW, (33u << 16) + 1},
                                                      {platform::PROGRESS_SHOW, (66u << 16) + 1},
                                                      {platform::PROGRESS_COMPLETE, 0}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("透かしスタンプの選択"));
  // A cancelled dialog leaves the chosen path empty.
  EXPECT_TRUE(dlg.GetStampPath().empty());
}

TEST(StampSelect, OkOnlyWithASelectionAndDoubleClickIsOk) {
  struct Row {
    const char* what;
    bool double_click;
  } rows[] = {{"select and OK", false}, {"double click", true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    pagetest::FakeHost host;
    const std::string folder = host.path("stamps");
    fill_folder(folder);
    host.profile.write_string("Options", "VWM BMPdir", folder);
    CVWMStampSelectDlg dlg(host);
    bool enabled_after_select = false;
    const int result = run(dlg, [&] {
      // Clicking a disabled OK does nothing.
      QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
      ASSERT_TRUE(dlg.isVisible());
      QApplication::processEvents();  // the list lays its items out late
      // Row 1 is 丸.bmp: "x" is byte 0x78, while the UTF-8 forms of 丸 and 縞 begin with 0xE4 and
      // 0xE7.
      const QModelIndex second = dlg.list()->model()->index(1, 0);
      const QRect cell = dlg.list()->visualRect(second);
      ASSERT_FALSE(cell.isEmpty());
      if (r.double_click) {
        // A double click: the first click, then the second as a double click.
        QTest::mouseClick(dlg.list()->viewport(), Qt::LeftButton, {}, cell.center());
        // Qt's test clicks need a plain click before the double click to mimic a real double click
        // on the cell.
        QTest::mouseDClick(dlg.list()->viewport(), Qt::LeftButton, {}, cell.center());
      } else {
        QTest::mouseClick(dlg.list()->viewport(), Qt::LeftButton, {}, cell.center());
        enabled_after_select = dlg.okButton()->isEnabled();
        QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
      }
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // Names come sorted by bytes: "x.bmp", "丸.bmp", "縞.BMP".
    EXPECT_EQ(dlg.GetStampPath(), folder + "/丸.bmp");
    if (!r.double_click) {
      EXPECT_TRUE(enabled_after_select);
    }
    // Accepting keeps the listed folder in the profile under "VWM BMPdir".
    EXPECT_EQ(host.profile.get_string("Options", "VWM BMPdir"), folder);
  }
}

TEST(StampSelect, DefaultFolderBrowsingAndTheFolderKept) {
  pagetest::FakeHost host;
  // The profile has no "VWM BMPdir" here, so the dialog opens on the default 記号 folder under the
  // install folder.
  const std::string defaults = host.folders.places.install_folder + "qlodata/VWM/記号";
  fill_folder(defaults);
  const std::string other = host.path("他");
  std::filesystem::create_directories(other);
  ASSERT_TRUE(pagetest::write_mono_bmp(other + "/one.bmp", 16, 16, cross));
  // The queued answers are cancel, then the same folder with a trailing slash, then the other
  // folder. Only the last of these refills the list, giving the counts 3, 3, 3, 1.
  host.chooser.folders = {std::nullopt, defaults + "/", other};
  CVWMStampSelectDlg dlg(host);
  std::vector<int> counts;
  const int result = run(dlg, [&] {
    counts.push_back(dlg.list()->GetCount());
    QTest::mouseClick(dlg.browseButton(), Qt::LeftButton);  // cancelled
    counts.push_back(dlg.list()->GetCount());
    QTest::mouseClick(dlg.browseButton(), Qt::LeftButton);  // the same folder
    counts.push_back(dlg.list()->GetCount());
    QTest::mouseClick(dlg.browseButton(), Qt::LeftButton);  // another one
    counts.push_back(dlg.list()->GetCount());
    QTest::mouseClick(dlg.helpButton(), Qt::LeftButton);
  });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(counts, (std::vector<int>{3, 3, 3, 1}));
  ASSERT_EQ(host.chooser.requests.size(), 3u);
  EXPECT_EQ(host.chooser.requests[0].prompt,
            QStringLiteral("スタンプイラスト ファイルの場所を選択してください"));
  EXPECT_EQ(host.chooser.requests[0].initial_folder, defaults);
  // The third request still opens at the default folder without the slash, so choosing the same
  // folder with a trailing slash did not change the folder.
  EXPECT_EQ(host.chooser.requests[2].initial_folder, defaults);
  // Progress runs twice: the first fill and the new folder's.
  EXPECT_EQ(host.progress.reports.size(), 5u + 3u);
  // The folder browsed to is stored even though the dialog ends cancelled.
  EXPECT_EQ(host.profile.get_string("Options", "VWM BMPdir"), other);
  // The help button forwards one context to the host, which records it in help.
  EXPECT_EQ(host.help, (std::vector<unsigned>{0x20000u + 273}));
}
