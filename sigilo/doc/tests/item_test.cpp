// Image items on files made at test time: information, thumbnails, cell
// geometry, renaming.
#include "thumbnail_item.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "prompter.h"
#include "recording_prompter.h"
#include "sigilo_ids.h"
#include "scratch_dir.h"
#include "solid_image.h"
#include "run_command.h"

using sigilo::CThumbFrameMetrics;
using sigilo::CThumbnailItem;
using sigilo::ItemServices;
using sigilo_test::WriteSolidImage;

namespace {

const ARGB kRed{0, 0, 255, 255};
const ARGB kWorkspace{128, 128, 128, 255};

bool Same(const ARGB& a, const ARGB& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// Rows (or columns) of the thumbnail that are red all across; everything
// else must be the workspace colour.
void ExpectRedBand(const dDirectImage& t, bool columns, int first, int last) {
  // k is the column index when columns is set and the row index otherwise. The red range
  // first..last is inclusive.
  for (int y = 0; y < t.height; ++y)
    for (int x = 0; x < t.width; ++x) {
      const int k = columns ? x : y;
      const bool red = k >= first && k <= last;
      if (!Same(t.at(x, y), red ? kRed : kWorkspace)) {
        ADD_FAILURE() << "pixel (" << x << "," << y << ") should be " << (red ? "red" : "workspace");
        // Stops at the first wrong pixel, so a bad thumbnail reports one failure instead of
        // thousands.
        return;
      }
    }
}

}  // namespace

// A 300 x 200 picture fitted into 128 x 128 scales to 128 x 85 (200 * 128 / 300 = 85.3). It is
// centred at (128 - 85) / 2 = 21, which gives red rows 21..105. Rotations 1 and 3 turn the band
// into columns.
TEST(ThumbnailItem, RedPictureOnTheWorkspaceColour) {
  suite_test::ScratchDir dir("sigilo_doc");
  const std::string path = (dir / "red.bmp");
  ASSERT_TRUE(WriteSolidImage(path, 300, 200, kRed));
  CThumbFrameMetrics metrics(13);
  platform::RecordingPrompter prompter;
  ItemServices services;
  services.prompter = &prompter;
  services.workspace = kWorkspace;
  struct Row {
    int rotation;
    bool columns;
  } rows[] = {{0, false}, {1, true}, {2, false}, {3, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.rotation);
    CThumbnailItem item(path);
    item.metrics = &metrics;
    item.rotation = r.rotation;
    // ReadImageInfo returns 1 and fills width, height and the type fields without building a
    // thumbnail.
    ASSERT_EQ(item.ReadImageInfo(), 1);
    EXPECT_EQ(item.width, 300);
    EXPECT_EQ(item.height, 200);
    EXPECT_EQ(item.type_code, 1);
    EXPECT_EQ(item.type_name, "ビットマップ ファイル");
    ASSERT_EQ(item.BuildThumbnail(false, services), 1);
    ASSERT_NE(item.thumbnail(), nullptr);
    EXPECT_EQ(item.thumbnail()->width, 128);
    EXPECT_EQ(item.thumbnail()->height, 128);
    ExpectRedBand(*item.thumbnail(), r.columns, 21, 105);
  }
  // A picture that reads correctly raises no prompt in any of the four rotations.
  EXPECT_TRUE(prompter.prompts.empty());
}

TEST(ThumbnailItem, FrameSettingsAndRebuild) {
  suite_test::ScratchDir dir("sigilo_doc");
  const std::string path = (dir / "wide.bmp");
  ASSERT_TRUE(WriteSolidImage(path, 300, 200, kRed));
  CThumbFrameMetrics metrics(13);
  ItemServices services;
  CThumbnailItem item(path);
  item.metrics = &metrics;
  ASSERT_EQ(item.BuildThumbnail(false, services), 1);
  const dDirectImage* first = item.thumbnail();
  metrics.SetScale(2);
  // Without the rebuild flag the existing thumbnail stays, even though the scale has changed, so
  // the pointer and the 128 width are unchanged.
  ASSERT_EQ(item.BuildThumbnail(false, services), 1);  // kept without the rebuild flag
  EXPECT_EQ(item.thumbnail(), first);
  EXPECT_EQ(item.thumbnail()->width, 128);
  ASSERT_EQ(item.BuildThumbnail(true, services), 1);
  EXPECT_EQ(item.thumbnail()->width, 256);
  // At setting 2 the picture becomes 256 x 170 (200 * 256 / 300 = 170.7). The offset is (256 -
  // 170) / 2 = 43, and the last red row is 43 + 170 - 1 = 212.
  ExpectRedBand(*item.thumbnail(), false, 43, 212);  // 256 x 170 at (0, 43)
  metrics.SetScale(3);
  ASSERT_EQ(item.BuildThumbnail(true, services), 1);
  EXPECT_EQ(item.thumbnail()->width, 512);
  EXPECT_EQ(item.thumbnail()->height, 512);
}

// Both rows fail the same way: a text file named .jpg and a file that does not exist.
TEST(ThumbnailItem, UnreadableFiles) {
  suite_test::ScratchDir dir("sigilo_doc");
  const std::string text = (dir / "note.jpg");
  suite_test::write_file(text, "not a picture");
  CThumbFrameMetrics metrics(13);
  platform::RecordingPrompter prompter;
  ItemServices services;
  services.prompter = &prompter;
  struct Row {
    std::string path;
  } rows[] = {{text}, {(dir / "gone.png")}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    // The prompter is shared across rows, so clearing it lets each row count only its own prompt.
    prompter.prompts.clear();
    CThumbnailItem item(r.path);
    item.metrics = &metrics;
    EXPECT_EQ(item.BuildThumbnail(false, services), 0);
    ASSERT_EQ(prompter.prompts.size(), 1u);
    EXPECT_EQ(prompter.prompts[0].string_id, sigilo::IDS_READ_FAILED);
    EXPECT_EQ(prompter.prompts[0].text,
              "画像ファイル " + r.path.substr(dir.path().size() + 1) + " の読み込みに失敗しました。");
  }
  // A failed ReadImageInfo marks width and type_code as -1 and sets type_name to the "unknown"
  // text.
  CThumbnailItem missing((dir / "gone.png"));
  EXPECT_EQ(missing.ReadImageInfo(), 0);
  EXPECT_EQ(missing.width, -1);
  EXPECT_EQ(missing.type_code, -1);
  EXPECT_EQ(missing.type_name, "不明");
}

TEST(ThumbnailItem, CellGeometry) {
  CThumbFrameMetrics metrics(13);
  CThumbnailItem item("/p/海.jpg");
  item.metrics = &metrics;
  item.SetTitle("海");
  struct Row {
    int setting, x, y, index;
    bool selected;
    int stamped;
  } rows[] = {
      {1, 12, 5, 0, false, 0}, {1, 166, 175, 6, true, 1}, {2, 12, 5, 2, false, 0}, {3, 2, 8, 9, false, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "setting " << r.setting << " at " << r.x << "," << r.y);
    metrics.SetScale(r.setting);
    item.SetSelected(r.selected);
    item.SetStamped(r.stamped);
    // t is the thumbnail edge and w, h the cell size for the setting just applied. All expected
    // rectangles below are offsets from the cell corner (x, y).
    const int t = metrics.thumb_width(), w = metrics.cell_width, h = metrics.cell_height;
    sigilo::CellGeometry g = item.Draw(r.x, r.y, r.index);
    // The selection ring is inset 3 pixels from every cell edge.
    EXPECT_EQ(g.ring, (ui::GridRect{r.x + 3, r.y + 3, r.x + w - 3, r.y + h - 3}));
    EXPECT_EQ(g.ring_pen, 4);
    EXPECT_EQ(g.selected, r.selected);
    EXPECT_EQ(g.stamped, r.stamped == 1);
    EXPECT_EQ(g.thumbnail, (ui::GridRect{r.x + 8, r.y + 8, r.x + 8 + t, r.y + 8 + t}));
    // At setting 1, t = 128 and h = 165, so this is (2y + 287) / 2. For y = 175 it is 637 / 2 =
    // 318 with integer division.
    const int top = (2 * r.y + 8 + 1 + t + h - 13 - 2) / 2;
    EXPECT_EQ(g.caption, (ui::GridRect{r.x + 10, top, r.x + 10 + t - 4, top + 13}));
    // The caption numbers items from 1, so index 6 shows as "[7]".
    EXPECT_EQ(g.caption_text, "[" + std::to_string(r.index + 1) + "] 海");
    ASSERT_EQ(g.frame_lines.size(), 1u);
    // The single frame line lies one pixel outside the thumbnail on each side.
    EXPECT_EQ(g.frame_lines[0], (ui::GridRect{r.x + 7, r.y + 7, r.x + 9 + t, r.y + 9 + t}));
  }
  // The known answer at the first setting: caption top (2y + 287) / 2.
  metrics.SetScale(1);
  EXPECT_EQ(item.Draw(12, 175, 0).caption.top, (2 * 175 + 287) / 2);
  // The caption starts 10 pixels in from the cell's left edge: 12 + 10.
  EXPECT_EQ(item.Draw(12, 175, 0).caption.left, 22);
}

TEST(ThumbnailItem, SelectionPathAndJpeg) {
  CThumbnailItem item("/p/a.jpg");
  // SetSelected returns 1 when selection turns on, -1 when it turns off, and 0 when the state is
  // unchanged.
  EXPECT_EQ(item.SetSelected(true), 1);
  EXPECT_EQ(item.SetSelected(true), 0);
  EXPECT_EQ(item.SetSelected(false), -1);
  EXPECT_EQ(item.SetSelected(false), 0);
  item.rotation = 3;
  // Setting a new path resets rotation to 0.
  item.SetPath("/q/a~WM.bmp");
  EXPECT_EQ(item.GetPath(), "/q/a~WM.bmp");
  EXPECT_EQ(item.rotation, 0);

  suite_test::ScratchDir dir("sigilo_doc");
  const dImagePtr<dDirectImage> image(dCreateDirectImage(40, 30, kRed));
  ASSERT_NE(image, nullptr);
  // With no image, SaveAsJpeg returns -1 and jpeg_bytes is -1 afterwards.
  EXPECT_EQ(item.SaveAsJpeg((dir / "out.jpg"), nullptr), -1);
  EXPECT_EQ(item.jpeg_bytes, -1);
  EXPECT_EQ(item.SaveAsJpeg((dir / "no/such/folder.jpg"), image.get()), -1);
  EXPECT_EQ(item.SaveAsJpeg((dir / "out.jpg"), image.get()), 0);
  // After a successful save, jpeg_bytes equals the size of the written file.
  EXPECT_EQ(item.jpeg_bytes, static_cast<int>(suite_test::read_text((dir / "out.jpg")).size()));
}

// Rename keeps the image's extension and moves the .exe file with the same stem to the new stem as
// well.
TEST(ThumbnailItem, RenameMovesImageAndRemovalProgram) {
  suite_test::ScratchDir dir("sigilo_doc");
  suite_test::write_file((dir / "x.jpg"), "image");
  suite_test::write_file((dir / "x.exe"), "program");
  CThumbnailItem item((dir / "x.jpg"));
  item.SetTitle("x");
  ASSERT_EQ(item.Rename("夏 y"), 1);
  EXPECT_EQ(item.GetPath(), (dir / "夏 y.jpg"));
  EXPECT_EQ(item.GetTitle(), "夏 y");
  EXPECT_EQ(suite_test::read_text((dir / "夏 y.jpg")), "image");
  EXPECT_EQ(suite_test::read_text((dir / "夏 y.exe")), "program");
  EXPECT_FALSE(suite_test::file_exists((dir / "x.jpg")));
  EXPECT_FALSE(suite_test::file_exists((dir / "x.exe")));

  // Without a removal program only the image moves; a folder named like one
  // does not count.
  suite_test::write_file((dir / "p.png"), "png");
  // p.exe is a directory, so it stays where it is while p.png is renamed.
  std::filesystem::create_directories(dir / "p.exe");
  CThumbnailItem plain((dir / "p.png"));
  ASSERT_EQ(plain.Rename("q"), 1);
  EXPECT_EQ(suite_test::read_text((dir / "q.png")), "png");
  EXPECT_TRUE(suite_test::file_exists((dir / "p.exe")));
}

TEST(ThumbnailItem, RenameNeverReplacesAndRestoresOnFailure) {
  suite_test::ScratchDir dir("sigilo_doc");
  suite_test::write_file((dir / "x.jpg"), "image x");
  suite_test::write_file((dir / "x.exe"), "program x");
  suite_test::write_file((dir / "y.jpg"), "image y");
  suite_test::write_file((dir / "z.exe"), "program z");
  const std::string copy_x = (dir / "copy_x"), copy_y = (dir / "copy_y");
  suite_test::write_file(copy_x, "image x");
  suite_test::write_file(copy_y, "image y");
  CThumbnailItem item((dir / "x.jpg"));
  item.SetTitle("x");

  // The image's target exists: nothing moves, both files as they were.
  EXPECT_EQ(item.Rename("y"), 0);
  // cmp -s exits with 0 only when both files are byte for byte identical.
  EXPECT_EQ(suite_test::run_command("cmp -s '" + (dir / "x.jpg") + "' '" + copy_x + "'").status, 0);
  EXPECT_EQ(suite_test::run_command("cmp -s '" + (dir / "y.jpg") + "' '" + copy_y + "'").status, 0);
  EXPECT_EQ(suite_test::read_text((dir / "x.exe")), "program x");

  // The removal program's target exists: the image gets its old name back.
  EXPECT_EQ(item.Rename("z"), 0);
  EXPECT_EQ(suite_test::read_text((dir / "x.jpg")), "image x");
  EXPECT_FALSE(suite_test::file_exists((dir / "z.jpg")));
  EXPECT_EQ(suite_test::read_text((dir / "z.exe")), "program z");
  EXPECT_EQ(suite_test::read_text((dir / "x.exe")), "program x");
  EXPECT_EQ(item.GetPath(), (dir / "x.jpg"));
  EXPECT_EQ(item.GetTitle(), "x");

  // Titles that are no plain file name are refused before anything moves.
  const std::string bad[] = {"", ".", "..", "../x2", "a/b", std::string("n\0ul", 4)};
  for (const std::string& title : bad) {
    SCOPED_TRACE(title);
    EXPECT_EQ(item.Rename(title), 0);
    EXPECT_EQ(suite_test::read_text((dir / "x.jpg")), "image x");
    EXPECT_EQ(suite_test::read_text((dir / "x.exe")), "program x");
  }
}
