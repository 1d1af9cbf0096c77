// sigilo's document on images made at test time, with a recording prompter,
// listener and stamp probe.
#include "qzutil_doc.h"
#include "status_texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "key_store.h"
#include "memory_key_store.h"
#include "prompter.h"
#include "recording_prompter.h"
#include "sigilo_ids.h"
#include "scratch_dir.h"
#include "solid_image.h"
#include "run_command.h"

using sigilo::CQZutilDoc;
using sigilo::CThumbnailItem;
using sigilo::PasteSource;
using sigilo_test::WriteSolidImage;

namespace {

// Every picture the fixture writes uses this colour; the tests check sizes and titles, never
// pixels.
const ARGB kBlue{255, 0, 0, 255};

// Records every callback, so a test can compare the exact sequence of hints, titles, idle calls
// and cursor calls.
struct Listener : sigilo::DocumentListener {
  std::vector<std::pair<int, const CThumbnailItem*>> hints;
  int idle = 0;
  int wait_on = 0, wait_off = 0;
  std::vector<std::string> titles;
  int insert = -1;
  void on_update(int hint, const CThumbnailItem* item) override { hints.emplace_back(hint, item); }
  void on_idle_status() override { ++idle; }
  // Counting on and off separately lets a test check that every wait-cursor on was paired with an
  // off.
  void on_wait_cursor(bool on) override { ++(on ? wait_on : wait_off); }
  void on_title_changed(const std::string& title) override { titles.push_back(title); }
  // Returns whatever the test sets; the default -1 makes the document append.
  int insert_index() const override { return insert; }
  std::vector<int> hint_numbers() const {
    std::vector<int> n;
    for (const auto& h : hints) n.push_back(h.first);
    return n;
  }
};

// Answers true for every path and keeps the paths it was asked about, so a test can tell which
// items went through the probe.
struct Probe : sigilo::StampProbe {
  std::vector<std::string> asked;
  bool IsStamped(const std::string& path) override {
    asked.push_back(path);
    return true;
  }
};

// A document over fakes, with images written into a scratch folder.
struct Fixture {
  // Pictures live under this folder, so a/x.jpg and b/x.bmp can share a title from different
  // subfolders.
  suite_test::ScratchDir dir{"sigilo_doc"};
  platform::RecordingPrompter prompter;
  Listener listener;
  Probe probe;
  std::unique_ptr<CQZutilDoc> doc;

  // The store defaults to null, which leaves the default rotation at 0 and means nothing is
  // written back on destruction.
  explicit Fixture(platform::KeyStore* store = nullptr) {
    CQZutilDoc::Seams seams;
    seams.prompter = &prompter;
    seams.stamp_probe = &probe;
    seams.listener = &listener;
    seams.profile_store = store;
    seams.caption_height = 13;
    doc = std::make_unique<CQZutilDoc>(seams);
  }
  // Writes a small picture (BMP, or JPEG for ".jpg") and gives its path.
  std::string image(const std::string& name, int w = 24, int h = 16) {
    const std::string path = (dir / name);
    // Creates any subfolders named in the path, such as a/ or the long folder chain of the
    // long-path test.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    EXPECT_TRUE(WriteSolidImage(path, w, h, kBlue)) << path;
    return path;
  }
  std::vector<std::string> titles() const {
    std::vector<std::string> t;
    // Titles in list order, so a test can check both contents and placement.
    for (int i = 0; i < doc->GetCount(); ++i) t.push_back(doc->GetItem(i)->GetTitle());
    return t;
  }
};

using Strings = std::vector<std::string>;

// Little-endian, low byte first, as the frame format reads its integers: 1 becomes 01 00 00 00 and
// -1 becomes FF FF FF FF.
std::string I32(int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i)
    s[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return s;
}

// A block of the private format with one record per (path, title).
std::string Block(const std::vector<std::pair<std::string, std::string>>& records, int rotation = 0) {
  std::string b = I32(static_cast<int32_t>(records.size()));
  for (const auto& [path, title] : records) {
    // Each body has a rotation and one extra string, so the count and string parts of
    // ParseFrameRecord both run. The body is path length + title length + 16 bytes.
    std::string body = path + '\0' + title + '\0' + I32(rotation) + I32(1) + "extra" + '\0';
    // Each body is prefixed with its size, which is how the reader steps to the next record.
    b += I32(static_cast<int32_t>(body.size())) + body;
  }
  return b;
}

PasteSource FrameSource(const std::string& block) {
  PasteSource s;
  s.has_frame_block = true;
  s.frame_block = block;
  return s;
}

PasteSource FileSource(const Strings& paths) {
  PasteSource s;
  s.has_file_list = true;
  s.paths = paths;
  return s;
}

}  // namespace

// x.jpg and x.bmp share the title x, so the second is refused with one stop prompt. X.jpg differs
// only in case and is accepted.
TEST(Document, SameTitleIsRefusedOnceWithoutRegardToFolderAndExtension) {
  Fixture f;
  ASSERT_TRUE(f.doc->AddImageFile(f.image("a/x.jpg"), -1));
  EXPECT_FALSE(f.doc->AddImageFile(f.image("b/x.bmp"), -1));
  ASSERT_EQ(f.prompter.prompts.size(), 1u);
  EXPECT_EQ(f.prompter.prompts[0].string_id, sigilo::IDS_SAME_TITLE);
  EXPECT_EQ(f.prompter.prompts[0].text, "同じタイトルのファイルがすでにサムネイル　ウィンドウ上にあります。");
  EXPECT_EQ(f.prompter.prompts[0].icon, platform::PromptIcon::stop);
  // Case matters.
  EXPECT_TRUE(f.doc->AddImageFile(f.image("c/X.jpg"), -1));
  EXPECT_EQ(f.titles(), (Strings{"x", "X"}));
  EXPECT_EQ(f.prompter.prompts.size(), 1u);
  // Adding a file sends no hint; the title follows the count.
  EXPECT_TRUE(f.listener.hints.empty());
  EXPECT_EQ(f.doc->GetTitle(), "全 2 画像");
  // UpdateTitle ran once for each accepted file and not for the refusal.
  EXPECT_EQ(f.listener.titles, (Strings{"全 1 画像", "全 2 画像"}));
}

TEST(Document, ItemsFromFilesTakeProbeDateAndDefaultRotation) {
  platform::MemoryKeyStore store;
  // The profile is seeded before the fixture exists, because the document reads the rotation in
  // its constructor.
  platform::Profile(store, "Tovra\\Corvel\\7.0", "Sigilo２").write_int("Options", "Rotate Mode", 1);
  {
    Fixture f(&store);
    EXPECT_EQ(f.doc->default_rotation(), 1);
    const std::string path = f.image("tall.bmp", 20, 40);
    ASSERT_TRUE(f.doc->AddImageFile(path, -1));
    const CThumbnailItem* item = f.doc->GetItem(0);
    EXPECT_EQ(f.probe.asked, (Strings{path}));
    // The probe answers true, so the item is stamped, and it was asked exactly once with the full
    // path.
    EXPECT_EQ(item->GetStamped(), 1);
    EXPECT_EQ(item->rotation, 1);
    EXPECT_EQ(item->GetTitle(), "tall");
    EXPECT_EQ(item->width, 20);
    EXPECT_EQ(item->height, 40);
    EXPECT_EQ(item->metrics, &f.doc->metrics());
    ASSERT_NE(item->thumbnail(), nullptr);
    EXPECT_GT(f.listener.wait_on, 0);
    // Building the thumbnail turned the wait cursor on and off in matching pairs.
    EXPECT_EQ(f.listener.wait_on, f.listener.wait_off);
    // A file that is no image is refused without a word.
    suite_test::write_file((f.dir / "notes.txt"), "text");
    // ReadImageInfo fails on a text file, so the add is refused before any prompt.
    EXPECT_FALSE(f.doc->AddImageFile((f.dir / "notes.txt"), -1));
    EXPECT_TRUE(f.prompter.prompts.empty());
  }
  // Out-of-range values are clamped; the value goes back on destruction.
  platform::Profile(store, "Tovra\\Corvel\\7.0", "Sigilo２").write_int("Options", "Rotate Mode", 9);
  {
    Fixture f(&store);
    EXPECT_EQ(f.doc->default_rotation(), 3);
  }
  EXPECT_EQ(platform::Profile(store, "Tovra\\Corvel\\7.0", "Sigilo２").get_int("Options", "Rotate Mode", -1),
            3);
  // -4 clamps to 0.
  platform::Profile(store, "Tovra\\Corvel\\7.0", "Sigilo２").write_int("Options", "Rotate Mode", -4);
  {
    Fixture f(&store);
    EXPECT_EQ(f.doc->default_rotation(), 0);
  }
}

TEST(Document, ImageListOrderAppendedAndAtAnInsertionIndex) {
  Fixture f;
  const std::string list = (f.dir / "list.ini");
  // The list gives ItemNum 4 but names only Image1, Image2 and Image4, and three files come back.
  suite_test::write_file(list, "[Document Information]\r\nItemNum=4\r\n[Image1]\r\nFileName=" +
                                   f.image("a.bmp") + "\r\n[Image2]\r\nFileName=" + f.image("b.jpg") +
                                   "\r\n[Image4]\r\nFileName=" + f.image("c.bmp") + "\r\n");
  EXPECT_EQ(f.doc->LoadImageList(list), 3);
  EXPECT_EQ(f.titles(), (Strings{"a", "b", "c"}));
  // A single hint 2 covers all three files.
  EXPECT_EQ(f.listener.hint_numbers(), (std::vector<int>{2}));

  Fixture g;
  ASSERT_TRUE(g.doc->AddImageFile(g.image("first.bmp"), -1));
  ASSERT_TRUE(g.doc->AddImageFile(g.image("last.bmp"), -1));
  g.listener.insert = 1;
  EXPECT_EQ(g.doc->LoadImageList(list), 3);
  // All three go in at index 1, each before the one added just before it, so a, b, c lands as c,
  // b, a between first and last.
  EXPECT_EQ(g.titles(), (Strings{"first", "c", "b", "a", "last"}));

  // Nothing added: no hint.
  EXPECT_EQ(g.doc->LoadImageList(list), 0);
  EXPECT_EQ(g.doc->LoadImageList((g.dir / "missing.ini")), 0);
  EXPECT_EQ(g.listener.hint_numbers(), (std::vector<int>{2}));
}

TEST(Document, DroppedFilesAtAGapGoInReverse) {
  Fixture f;
  ASSERT_TRUE(f.doc->AddImageFile(f.image("keep.bmp"), -1));
  // Both files go in at index 0: one first, then two in front of it.
  EXPECT_EQ(f.doc->PasteData(FileSource({f.image("one.bmp"), f.image("two.bmp")}), 0), 1);
  EXPECT_EQ(f.titles(), (Strings{"two", "one", "keep"}));
  EXPECT_EQ(f.listener.hint_numbers(), (std::vector<int>{2}));
  // Something was added, so the idle status is shown once.
  EXPECT_EQ(f.listener.idle, 1);
  // A long path is taken whole.
  std::string deep = "d";
  while (deep.size() < 300) deep += "/フォルダ";
  EXPECT_EQ(f.doc->PasteData(FileSource({f.image(deep + "/deep.bmp")}), -1), 1);
  EXPECT_EQ(f.titles().back(), "deep");
}

TEST(Document, PastedRecordsKeepOrderTitleAndAreNotStamped) {
  Fixture f;
  ASSERT_TRUE(f.doc->AddImageFile(f.image("base.bmp"), -1));
  const std::string p1 = f.image("p1.bmp"), p2 = f.image("p2.bmp");
  // An empty frame block is pasteable because only the flag is tested; a source with neither flag
  // is not.
  EXPECT_TRUE(sigilo::CQZutilDoc::CanPaste(FrameSource("")));
  EXPECT_FALSE(sigilo::CQZutilDoc::CanPaste(PasteSource{}));
  // Block order holds at index 0 because PasteData advances the index after each insert. Rotation
  // 2 comes from the record, not from the default.
  EXPECT_EQ(f.doc->PasteData(FrameSource(Block({{p1, "最初"}, {p2, "二番目"}}, 2)), 0), 1);
  EXPECT_EQ(f.titles(), (Strings{"最初", "二番目", "base"}));
  const CThumbnailItem* pasted = f.doc->GetItem(0);
  EXPECT_EQ(pasted->GetStamped(), 0);
  EXPECT_EQ(f.doc->GetItem(2)->GetStamped(), 1);  // the one added from its file
  EXPECT_EQ(pasted->rotation, 2);
  EXPECT_EQ(pasted->extra_strings, (Strings{"extra"}));
  // Only base.bmp went through the probe.
  EXPECT_EQ(f.probe.asked.size(), 1u);
  // No duplicate test for records: the same file again is accepted.
  EXPECT_EQ(f.doc->PasteData(FrameSource(Block({{p1, "again"}})), -1), 1);
  EXPECT_EQ(f.doc->GetCount(), 4);
  EXPECT_EQ(f.listener.hint_numbers(), (std::vector<int>{2, 2}));
  EXPECT_EQ(f.listener.idle, 2);
  // A record whose file cannot be read is dropped after string 136.
  EXPECT_EQ(f.doc->PasteData(FrameSource(Block({{(f.dir / "gone.bmp"), "gone"}})), -1), 1);
  EXPECT_EQ(f.doc->GetCount(), 4);
  // Nothing was added, so no third hint was sent.
  EXPECT_EQ(f.listener.hint_numbers(), (std::vector<int>{2, 2}));
}

TEST(Document, CountZeroSendsNoHint) {
  Fixture f;
  // A count of 0 ends the walk at once, and the trailing bytes are never read.
  EXPECT_EQ(f.doc->PasteData(FrameSource(I32(0) + I32(4) + "abcd"), -1), 1);
  // The first size, 100, runs past the 8-byte block, so the walk stops with nothing added.
  EXPECT_EQ(f.doc->PasteData(FrameSource(I32(2) + I32(100)), -1), 1);  // size past the block
  EXPECT_EQ(f.doc->GetCount(), 0);
  EXPECT_TRUE(f.listener.hints.empty());
  EXPECT_EQ(f.listener.idle, 0);
}

TEST(Document, TenRecordsIntoFiveHundredEightItemsAddFour) {
  Fixture f;
  const std::string p = f.image("same.bmp", 8, 8);
  // All 508 records of the same file are accepted, since records skip the title check.
  std::vector<std::pair<std::string, std::string>> many(508, {p, "same"});
  EXPECT_EQ(f.doc->PasteData(FrameSource(Block(many)), -1), 1);
  ASSERT_EQ(f.doc->GetCount(), 508);
  std::vector<std::pair<std::string, std::string>> ten(10, {p, "more"});
  // Only four of the ten records fit under the 512 cap.
  EXPECT_EQ(f.doc->PasteData(FrameSource(Block(ten)), -1), 1);
  EXPECT_EQ(f.doc->GetCount(), 512);
  // Files keep being added past 512.
  EXPECT_TRUE(f.doc->AddImageFile(f.image("file.bmp"), -1));
  EXPECT_EQ(f.doc->GetCount(), 513);
  EXPECT_EQ(f.doc->GetTitle(), "全 513 画像");
}

TEST(Document, RebuildDropsAFileDeletedMeanwhile) {
  Fixture f;
  const std::string a = f.image("a.bmp"), b = f.image("b.bmp");
  ASSERT_TRUE(f.doc->AddImageFile(a, -1));
  ASSERT_TRUE(f.doc->AddImageFile(b, -1));
  // a.bmp is deleted before the rebuild, so its build fails, prompts once and the item is erased.
  std::filesystem::remove(a);
  // Setting 2 means scale 2, so the rebuilt thumbnail is expected to be 2 * 128 = 256 wide.
  f.doc->metrics().SetScale(2);
  f.doc->RebuildThumbnails(true);
  ASSERT_EQ(f.prompter.prompts.size(), 1u);
  EXPECT_EQ(f.prompter.prompts[0].string_id, sigilo::IDS_READ_FAILED);
  EXPECT_EQ(f.prompter.prompts[0].text, "画像ファイル a.bmp の読み込みに失敗しました。");
  EXPECT_EQ(f.titles(), (Strings{"b"}));
  EXPECT_EQ(f.doc->GetItem(0)->thumbnail()->width, 256);
  EXPECT_EQ(f.listener.hint_numbers(), (std::vector<int>{4}));
  EXPECT_EQ(f.listener.idle, 1);
  // The count dropped from 2 to 1, so the title was remade.
  EXPECT_EQ(f.doc->GetTitle(), "全 1 画像");
  // Without the flag: hint 3; an empty document does nothing at all.
  f.doc->RebuildThumbnails(false);
  EXPECT_EQ(f.listener.hint_numbers(), (std::vector<int>{4, 3}));
  f.doc->RemoveAllItems();
  f.doc->RebuildThumbnails(true);
  // The list is empty, so no further hint was recorded.
  EXPECT_EQ(f.listener.hint_numbers(), (std::vector<int>{4, 3}));
}

TEST(Document, SelectionHintsAnchorAndRemoval) {
  Fixture f;
  for (const char* n : {"s0.bmp", "s1.bmp", "s2.bmp", "s3.bmp"})
    ASSERT_TRUE(f.doc->AddImageFile(f.image(n), -1));
  CThumbnailItem* i1 = f.doc->GetItem(1);
  EXPECT_EQ(f.doc->anchor(), -1);
  // Deselecting an item that is not selected still sends hint 5 with that item and makes it the
  // anchor.
  f.doc->SelectItem(1, false);  // nothing changes, the hint still goes out
  ASSERT_EQ(f.listener.hints.size(), 1u);
  EXPECT_EQ(f.listener.hints[0], std::make_pair(5, static_cast<const CThumbnailItem*>(i1)));
  EXPECT_EQ(f.doc->anchor(), 1);
  // Index -1 selects every item with a hint that carries no item, and the anchor stays at 1.
  f.doc->SelectItem(-1, true);
  EXPECT_EQ(f.listener.hints.back(), std::make_pair(5, static_cast<const CThumbnailItem*>(nullptr)));
  EXPECT_EQ(f.doc->GetSelectedCount(), 4);
  EXPECT_EQ(f.doc->anchor(), 1);
  // Index 9 has no item, so SelectItem returns before any hint and the anchor is unchanged.
  f.doc->SelectItem(9, true);  // no such item: nothing at all
  EXPECT_EQ(f.listener.hints.size(), 2u);
  EXPECT_EQ(f.doc->anchor(), 1);

  f.doc->SelectItem(-1, false);
  f.doc->SelectItem(3, true);
  f.doc->SelectItem(0, true);
  // selected starts non-empty, yet afterwards it holds only items 0 and 3 in list order, so
  // GetSelectedItems replaces its contents rather than adding to them.
  std::vector<CThumbnailItem*> selected{i1};
  EXPECT_EQ(f.doc->GetSelectedItems(selected), 2);
  EXPECT_EQ(selected, (std::vector<CThumbnailItem*>{f.doc->GetItem(0), f.doc->GetItem(3)}));
  f.listener.hints.clear();
  // Two items go out with one hint 2 and one title update.
  EXPECT_EQ(f.doc->RemoveSelectedItems(), 2);
  EXPECT_EQ(f.titles(), (Strings{"s1", "s2"}));
  EXPECT_EQ(f.listener.hint_numbers(), (std::vector<int>{2}));
  EXPECT_EQ(f.doc->GetTitle(), "全 2 画像");
  EXPECT_EQ(f.doc->anchor(), 0);  // survives removals
  // With nothing selected, no hint is sent.
  EXPECT_EQ(f.doc->RemoveSelectedItems(), 0);
  EXPECT_EQ(f.listener.hint_numbers(), (std::vector<int>{2}));

  std::unique_ptr<CThumbnailItem> taken;
  // RemoveItem returns the index the item had and passes ownership out through taken; a second
  // call finds nothing and gives -1.
  EXPECT_EQ(f.doc->RemoveItem(i1, &taken), 0);
  EXPECT_EQ(taken.get(), i1);
  EXPECT_EQ(f.doc->RemoveItem(i1), -1);
  EXPECT_EQ(f.doc->IndexOfItem(i1), -1);
  // i1 is no longer in the list, so DeleteItems counts only the item it finds. taken still owns
  // i1, so the pointer stays valid.
  EXPECT_EQ(f.doc->DeleteItems({i1, f.doc->GetItem(0)}), 1);
  EXPECT_EQ(f.doc->GetCount(), 0);
}

TEST(Document, HoverSizeAndNewDocument) {
  Fixture f;
  ASSERT_TRUE(f.doc->AddImageFile(f.image("h.bmp", 30, 20), -1));
  int h = -1, w = -1;
  // hover_index starts at -1, so both sides read 0.
  f.doc->GetHoverImageSize(h, w);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(w, 0);
  f.doc->hover_index = 0;
  f.doc->GetHoverImageSize(h, w);
  EXPECT_EQ(h, 20);
  EXPECT_EQ(w, 30);
  // The list empties and the title shows a count of 0.
  f.doc->OnNewDocument();
  EXPECT_EQ(f.doc->GetCount(), 0);
  EXPECT_EQ(f.doc->GetTitle(), "全 0 画像");
  f.doc->GetHoverImageSize(h, w);
  EXPECT_EQ(h, 0);
}

TEST(Document, DrivesTheMouseRules) {
  Fixture f;
  for (const char* n : {"m0.bmp", "m1.bmp", "m2.bmp"}) ASSERT_TRUE(f.doc->AddImageFile(f.image(n), -1));
  ui::MouseSelection mouse;
  // The document is the SelectionTarget, so the press reaches SelectItem, and the anchor becomes
  // the pressed cell 2.
  mouse.press(ui::GridHit{2, ui::HitKind::cell, false}, true, false, *f.doc);  // no anchor: all
  EXPECT_EQ(f.doc->GetSelectedCount(), 3);
  EXPECT_EQ(f.doc->anchor(), 2);
}

TEST(Document, OpenDocumentFileAtTheInsertionIndex) {
  Fixture f;
  ASSERT_TRUE(f.doc->AddImageFile(f.image("o1.bmp"), -1));
  ASSERT_TRUE(f.doc->AddImageFile(f.image("o2.bmp"), -1));
  f.listener.insert = 1;
  EXPECT_TRUE(f.doc->OpenDocumentFile(f.image("mid.bmp")));
  EXPECT_EQ(f.titles(), (Strings{"o1", "mid", "o2"}));
  EXPECT_EQ(f.listener.hint_numbers(), (std::vector<int>{2}));
  // A moved file is refused (the recent-file entry then goes); no hint.
  EXPECT_FALSE(f.doc->OpenDocumentFile((f.dir / "moved.bmp")));
  EXPECT_EQ(f.listener.hint_numbers(), (std::vector<int>{2}));
}

TEST(Document, StatusPaneTexts) {
  EXPECT_EQ(sigilo::FrameSizePaneText(nullptr), std::nullopt);
  EXPECT_EQ(sigilo::ImageSizePaneText(nullptr), std::nullopt);
  Fixture f;
  ASSERT_TRUE(f.doc->AddImageFile(f.image("w.bmp", 64, 48), -1));
  // The blank pane text, compared exactly as the string resource gives it.
  const std::string blank = "　　　　　　　　　　　　　　";
  struct Row {
    int setting;
    const char* frame_text;
  } rows[] = {{1, "画像表示枠 128 x 128"}, {2, "画像表示枠 256 x 256"}, {3, "画像表示枠 512 x 512"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.setting);
    // Each setting goes through SetScale, and the pane text follows metrics().setting.
    f.doc->metrics().SetScale(r.setting);
    EXPECT_EQ(sigilo::FrameSizePaneText(f.doc.get()), r.frame_text);
  }
  EXPECT_EQ(sigilo::ImageSizePaneText(f.doc.get()), blank);  // no hover
  f.doc->hover_index = 0;
  EXPECT_EQ(sigilo::ImageSizePaneText(f.doc.get()), "幅 64 × 高さ 48");
  // Index 1 has no item, so the size reads 0 x 0 and the blank text comes back.
  f.doc->hover_index = 1;  // a gap after the last item
  EXPECT_EQ(sigilo::ImageSizePaneText(f.doc.get()), blank);
}
