// The photo document over its seams: a fake window answering from queues,
// a recording listener, RecordingPrompter, a memory profile store and a
// conversion hook that counts (and, for large lists, stands in for) the
// conversions. Pictures are written at test time.
#include "parvo_doc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

#include "dimagefile.h"
#include "frame_format.h"
#include "dimage.h"
#include "key_store.h"
#include "memory_key_store.h"
#include "parvo_commands.h"
#include "prompter.h"
#include "recording_prompter.h"
#include "qtv_ids.h"
#include "scratch_dir.h"

using qtv::CParvoDoc;
using qtv::DropEffect;
using qtv::PasteSource;
using suite_test::ScratchDir;

namespace {

// A small photo written by the codec.
std::string WritePhoto(const ScratchDir& dir, const std::string& name, int w = 40, int h = 30) {
  // Draws a w by h opaque gradient and writes it as PNG into the scratch folder. Two channels take
  // x * 6 and y * 8, and the third takes x * y wrapped to a byte (39 * 29 = 1131 becomes 107). The
  // expectation checks that the write succeeded, and the full path is returned.
  dImagePtr<dDirectImage> img(dCreateDirectImage(w, h, ARGB{0, 0, 0, 255}));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img->at(x, y) = ARGB{uint8_t(x * 6), uint8_t(y * 8), uint8_t(x * y), 255};
  dPNGImageFile png;
  png.set_image(img.get(), true);
  const std::string path = dir / name;
  EXPECT_GT(png.write(path.c_str()), 0);
  return path;
}

// One on_update call: the hint and its photo, which is null when the hint covers several photos or
// the whole list.
struct Hint {
  int hint;
  const CPhotoItem* item;
};

// Records every notification. wait_depth rises on each "on" and falls on each "off", so it is 0
// after a command only when the wait cursor calls came in pairs. wait_pairs counts the "off"
// calls.
struct Listener : qtv::DocumentListener {
  std::vector<Hint> hints;
  std::string title;
  int idle = 0;
  int wait_depth = 0, wait_pairs = 0;
  void on_update(int hint, const CPhotoItem* item) override { hints.push_back({hint, item}); }
  void on_title_changed(const std::string& t) override { title = t; }
  void on_idle_status() override { ++idle; }
  void on_wait_cursor(bool on) override {
    wait_depth += on ? 1 : -1;
    if (!on) ++wait_pairs;
  }
  // The hints without their photos, for comparing whole sequences.
  std::vector<int> hint_list() const {
    std::vector<int> out;
    for (const Hint& h : hints) out.push_back(h.hint);
    return out;
  }
};

// One opening of the property sheet: the title of the photo it was opened on, the caption and the
// several flag.
struct SheetCall {
  std::string title;
  qtv::StringId caption;
  bool several;
};

// A window that answers each dialog from the front of its queue. An empty queue answers as Cancel
// (false). The insertion index is `index`, where -1 appends.
struct FakeWindow : qtv::DocumentWindow {
  int index = -1;
  // Open chooser: each answer is (OK, paths); the folder and preview asked.
  std::deque<std::pair<bool, std::vector<std::string>>> chooser;
  std::string chooser_folder;
  bool chooser_preview = false;
  // What the chooser writes back into the preview switch on every call, Cancel included.
  bool set_preview = true;
  // Property sheet: each answer edits the item and gives OK or Cancel.
  std::deque<std::function<bool(CPhotoItem&)>> sheets;
  // Recorded on every call, also when the answer queue is empty.
  std::vector<SheetCall> sheet_calls;
  std::deque<std::pair<bool, std::string>> templates;
  std::deque<std::function<bool(int&, int&)>> sizes;
  // The width and height each size dialog was opened with.
  std::vector<std::pair<int, int>> size_asked;
  std::vector<std::string> recent;
  std::vector<uint8_t> clip;
  // Set by set_clipboard, so an empty copied block is told apart from no copy at all.
  bool clip_set = false;
  // What clipboard() reports, and so what both paste and the paste enablement see.
  PasteSource offered;
  // Stands in for the drag loop. Without it, a drag reports none.
  std::function<DropEffect(qtv::CItemDataSource&)> drag;

  int insert_index() const override { return index; }
  // Records the folder and the incoming preview switch before overwriting the switch. A test can
  // then see what the document passed in and, on the next call, what it kept from the last answer.
  bool choose_images(const std::string& folder, bool& preview, std::vector<std::string>& paths) override {
    chooser_folder = folder;
    chooser_preview = preview;
    preview = set_preview;
    if (chooser.empty()) return false;
    auto answer = chooser.front();
    chooser.pop_front();
    // The paths are handed back even for Cancel, so a test can check that the document ignores
    // them then.
    paths = answer.second;
    return answer.first;
  }
  // Records the call before answering, so a cancelled sheet still counts.
  bool run_property_sheet(CPhotoItem& item, CConvertSettings&, qtv::StringId caption, bool several) override {
    sheet_calls.push_back({item.GetTitle(), caption, several});
    if (sheets.empty()) return false;
    auto answer = sheets.front();
    sheets.pop_front();
    // The answer edits the photo in place and gives OK or Cancel.
    return answer(item);
  }
  bool run_add_template(const CConvertSettings&, const dPseudoImage*, std::string& path) override {
    if (templates.empty()) return false;
    auto answer = templates.front();
    templates.pop_front();
    path = answer.second;
    return answer.first;
  }
  bool run_image_size(int& w, int& h) override {
    size_asked.push_back({w, h});
    if (sizes.empty()) return false;
    auto answer = sizes.front();
    sizes.pop_front();
    // The answer may change width and height in place before giving OK or Cancel.
    return answer(w, h);
  }
  void add_to_recent_file(const std::string& path) override { recent.push_back(path); }
  void set_clipboard(std::vector<uint8_t> block) override {
    clip = std::move(block);
    clip_set = true;
  }
  PasteSource clipboard() const override { return offered; }
  DropEffect run_drag(qtv::CItemDataSource& source) override {
    return drag ? drag(source) : DropEffect::none;
  }
};

// One document with its seams. With `fake_convert` the hook counts and
// answers true without converting (lists of 512 photos stay quick).
struct Doc {
  // The seams are declared before `doc`, so they are destroyed after it. They are still alive
  // while the document's destructor writes the profile and reaches the listener.
  platform::RecordingPrompter prompter;
  Listener listener;
  FakeWindow window;
  // conversions counts every call of the hook, and reloads counts those asked to reload the
  // source.
  int conversions = 0;
  int reloads = 0;
  std::unique_ptr<CParvoDoc> doc;

  Doc(platform::KeyStore* store, bool fake_convert, const std::string& data_folder = {}) {
    CParvoDoc::Seams s;
    s.prompter = &prompter;
    s.listener = &listener;
    s.window = &window;
    s.profile_store = store;
    s.data_folder = data_folder;
    s.documents_folder = "/home/u/Documents/";
    s.caption_height = 12;
    // The hook captures this, so a Doc must stay where it was built. With fake_convert it answers
    // true without converting, which keeps lists of 512 photos quick.
    s.convert = [this, fake_convert](CPhotoItem& item, bool reload) {
      ++conversions;
      if (reload) ++reloads;
      return fake_convert ? true : item.Reconvert(reload);
    };
    doc = std::make_unique<CParvoDoc>(s);
  }
  // d->Name calls the document itself, while d.member reaches the seams and the counters.
  CParvoDoc* operator->() { return doc.get(); }
  // Clears only the counters, hints and prompts. The title, the idle count, the wait counters and
  // the window's queues and records stay.
  void reset_counts() {
    conversions = reloads = 0;
    listener.hints.clear();
    prompter.prompts.clear();
  }
  // The photos' titles in list order.
  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (int i = 0; i < doc->GetCount(); ++i) out.push_back(doc->GetItem(i)->GetTitle());
    return out;
  }
};

// Fills the document with n photos of one file, titled t0, t1, ...
void Fill(Doc& d, const std::string& path, int n) {
  // Appends at -1, so photo i ends at index i with title "ti". An ASSERT failing here returns from
  // Fill only, not from the calling test.
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(d->AddImage(path, -1), 1);
    d->GetItem(d->GetCount() - 1)->SetTitle("t" + std::to_string(i));
  }
}

// The block the copy command makes for photos of these files and titles.
std::vector<uint8_t> RecordBlock(const std::vector<std::pair<std::string, std::string>>& photos) {
  // Fresh photos outside any document, never converted. They live until the block is packed and
  // the function returns.
  std::vector<std::unique_ptr<CPhotoItem>> items;
  std::vector<const CPhotoItem*> ptrs;
  for (const auto& [path, title] : photos) {
    items.push_back(std::make_unique<CPhotoItem>(path));
    items.back()->SetTitle(title);
    ptrs.push_back(items.back().get());
  }
  std::vector<uint8_t> block;
  EXPECT_EQ(qtv::PackFrameItems(ptrs, block), qtv::FrameResult::ok);
  return block;
}

// A source holding only a frame block.
PasteSource Records(std::vector<uint8_t> block) {
  PasteSource s;
  s.has_frame_block = true;
  s.frame_block = std::move(block);
  return s;
}

// A source holding only a file list.
PasteSource Files(std::vector<std::string> paths) {
  PasteSource s;
  s.has_file_list = true;
  s.paths = std::move(paths);
  return s;
}

}  // namespace

// ---------------------------------------------------------------- order

TEST(ParvoDoc, PasteAndDropOrderAtTheInsertionIndex) {
  ScratchDir dir("parvo_order");
  const std::string base = WritePhoto(dir, "base.png");
  std::vector<std::string> files;
  for (const char* n : {"f0.png", "f1.png", "f2.png"}) files.push_back(WritePhoto(dir, n));
  const auto block = RecordBlock({{base, "r0"}, {base, "r1"}, {base, "r2"}});

  // Each row starts from t0..t3. Files at index 2 each go in at 2: f0 lands at 2, then f1 at 2
  // pushes f0 to 3, then f2 at 2 pushes both, giving f2 f1 f0. At -1 both kinds append in their
  // given order.
  struct Row {
    const char* name;
    bool records;
    int index;
    std::vector<std::string> expected;
  } rows[] = {
      {"records at 2 keep their order", true, 2, {"t0", "t1", "r0", "r1", "r2", "t2", "t3"}},
      {"files at 2 land reversed", false, 2, {"t0", "t1", "f2", "f1", "f0", "t2", "t3"}},
      {"records at -1 append in order", true, -1, {"t0", "t1", "t2", "t3", "r0", "r1", "r2"}},
      {"files at -1 append in order", false, -1, {"t0", "t1", "t2", "t3", "f0", "f1", "f2"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // No profile store, and conversions are faked.
    Doc d(nullptr, true);
    Fill(d, base, 4);
    d.reset_counts();
    // The paste takes its index from the window's insertion index, while the drop is given the
    // same index directly.
    d.window.index = r.index;
    if (r.records) {
      d.window.offered = Records(block);
      d->OnEditPaste();
    } else {
      EXPECT_EQ(d->DropData(Files(files), r.index, DropEffect::copy), DropEffect::copy);
    }
    EXPECT_EQ(d.titles(), r.expected);
    // Expects one list-changed hint for the whole insertion and a title counting seven photos. It
    // also expects three conversions, one for each new photo only, since the counts were reset
    // after Fill.
    EXPECT_EQ(d.listener.hint_list(), std::vector<int>{qtv::HINT_LIST_CHANGED});
    EXPECT_EQ(d.listener.title, "全 7 画像");
    EXPECT_EQ(d.conversions, 3);
  }
}

TEST(ParvoDoc, RecordsStopAt512ButOpenedFilesDoNot) {
  ScratchDir dir("parvo_limit");
  const std::string base = WritePhoto(dir, "base.png");
  Doc d(nullptr, true);
  // With 511 photos, the first record brings the list to 512 and the second is refused, without
  // any message.
  Fill(d, base, 511);
  d.window.offered = Records(RecordBlock({{base, "r0"}, {base, "r1"}}));
  d->OnEditPaste();
  EXPECT_EQ(d->GetCount(), 512);
  EXPECT_EQ(d->GetItem(511)->GetTitle(), "r0");
  EXPECT_TRUE(d.prompter.prompts.empty());

  Doc e(nullptr, true);
  // Opening files ignores the limit, so 511 + 2 = 513, and each opened path is added to the recent
  // list in order.
  Fill(e, base, 511);
  e.window.chooser.push_back({true, {WritePhoto(dir, "a.png"), WritePhoto(dir, "b.png")}});
  e->OnFileOpenImages();
  EXPECT_EQ(e->GetCount(), 513);
  EXPECT_EQ(e.window.recent, (std::vector<std::string>{dir / "a.png", dir / "b.png"}));
}

// ---------------------------------------------------------------- drag

TEST(ParvoDoc, MoveDragInsideOneDocumentReordersTheSamePhotos) {
  ScratchDir dir("parvo_drag_inside");
  const std::string base = WritePhoto(dir, "base.png");
  Doc d(nullptr, true);
  // At 512 photos no record could be inserted, so the move can succeed only by reordering the
  // existing photos.
  Fill(d, base, 512);
  CPhotoItem* a = d->GetItem(3);
  CPhotoItem* b = d->GetItem(4);
  // The rotation and the template mark these two objects, to show they are moved rather than
  // rebuilt from records.
  a->rotation = 2;
  b->AddTemplate("/t/sun.gif");
  d->SelectItem(3, true);
  d->SelectItem(4, true);
  d.reset_counts();
  // The drop happens inside this document's own drag, at index 10, where t10 is the first photo at
  // or after the index that is not dragged. The two photos therefore go directly before t10.
  d.window.drag = [&](qtv::CItemDataSource& source) {
    std::vector<uint8_t> block;
    EXPECT_TRUE(source.Render(block));
    return d->DropData(Records(block), 10, DropEffect::move);
  };
  EXPECT_EQ(d->DoDragItems(), DropEffect::move);
  EXPECT_EQ(d->GetCount(), 512);
  // The gap before t10: t5..t9 move up two places, the photos follow them.
  EXPECT_EQ(d->GetItem(8), a);
  EXPECT_EQ(d->GetItem(9), b);
  EXPECT_EQ(d->GetItem(10)->GetTitle(), "t10");
  EXPECT_EQ(d->GetItem(3)->GetTitle(), "t5");
  EXPECT_EQ(a->rotation, 2);
  EXPECT_EQ(b->GetTemplate(0), "/t/sun.gif");
  // No conversion, since no photo is read from a record, and only one list-changed hint, sent
  // after the drag.
  EXPECT_EQ(d.conversions, 0);
  EXPECT_EQ(d.listener.hint_list(), std::vector<int>{qtv::HINT_LIST_CHANGED});
}

TEST(ParvoDoc, CopyDragInsideOneDocumentRefreshesAfterTheDrag) {
  ScratchDir dir("parvo_drag_copy");
  const std::string base = WritePhoto(dir, "base.png");
  Doc d(nullptr, true);
  Fill(d, base, 3);
  d->SelectItem(0, true);
  d.reset_counts();
  std::vector<int> hints_during_drop;
  d.window.drag = [&](qtv::CItemDataSource& source) {
    std::vector<uint8_t> block;
    EXPECT_TRUE(source.Render(block));
    // A copy of t0 is appended inside this document's own drag.
    DropEffect e = d->DropData(Records(block), -1, DropEffect::copy);
    hints_during_drop = d.listener.hint_list();
    return e;
  };
  EXPECT_EQ(d->DoDragItems(), DropEffect::copy);
  EXPECT_EQ(d.titles(), (std::vector<std::string>{"t0", "t1", "t2", "t0"}));
  // The drop sends no hint while the drag runs. DoDragItems sends the single list-changed hint
  // after the loop returns.
  EXPECT_TRUE(hints_during_drop.empty());
  EXPECT_EQ(d.listener.hint_list(), std::vector<int>{qtv::HINT_LIST_CHANGED});
}

TEST(ParvoDoc, DragIntoAnotherDocumentReportsWhatTheDropAchieved) {
  ScratchDir dir("parvo_drag_two");
  const std::string base = WritePhoto(dir, "base.png");
  // A target at 511 takes only the first record, so the drop is a copy and the source keeps both
  // photos. A target at 512 takes none. An empty target takes both, so the drop is a move and the
  // source deletes the two, leaving 10 - 2 = 8.
  struct Row {
    const char* name;
    int target_before;
    DropEffect effect;
    int target_after;
    int source_after;
  } rows[] = {
      {"511: one inserted, a copy, the source keeps both", 511, DropEffect::copy, 512, 10},
      {"512: nothing, the source unchanged", 512, DropEffect::none, 512, 10},
      {"empty: both inserted, a move", 0, DropEffect::move, 2, 8},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Two documents with their own seams. The drop goes to the target, which has no drag of its
    // own, so it reports the effect it achieved.
    Doc source(nullptr, true), target(nullptr, true);
    Fill(source, base, 10);
    Fill(target, base, r.target_before);
    source->GetItem(2)->SetTitle("dragged2");
    source->GetItem(7)->SetTitle("dragged7");
    source->SelectItem(2, true);
    source->SelectItem(7, true);
    // Kept to check that a drag that is not a move leaves the same objects at the same indices.
    const CPhotoItem* dragged2 = source->GetItem(2);
    const CPhotoItem* dragged7 = source->GetItem(7);
    source.reset_counts();
    source.window.drag = [&](qtv::CItemDataSource& src) {
      std::vector<uint8_t> block;
      EXPECT_TRUE(src.Render(block));
      return target->DropData(Records(block), -1, DropEffect::move);
    };
    EXPECT_EQ(source->DoDragItems(), r.effect);
    EXPECT_EQ(target->GetCount(), r.target_after);
    EXPECT_EQ(source->GetCount(), r.source_after);
    // The target appends, so the first dropped record lands at the target's old count.
    if (r.target_after > r.target_before) {
      EXPECT_EQ(target->GetItem(r.target_before)->GetTitle(), "dragged2");
    }
    if (r.target_after > r.target_before + 1) {
      EXPECT_EQ(target->GetItem(r.target_before + 1)->GetTitle(), "dragged7");
    }
    const bool moved = r.effect == DropEffect::move;
    // Kept photos stay where they were, the same objects; moved ones are gone.
    if (moved) {
      for (const std::string& t : source.titles()) {
        EXPECT_NE(t, "dragged2");
        EXPECT_NE(t, "dragged7");
      }
    } else {
      EXPECT_EQ(source->IndexOfItem(dragged2), 2);
      EXPECT_EQ(source->IndexOfItem(dragged7), 7);
    }
    // The source hints only when it removed photos, yet its title is sent in every case.
    EXPECT_EQ(source.listener.hint_list(),
              moved ? std::vector<int>{qtv::HINT_LIST_CHANGED} : std::vector<int>{});
    EXPECT_EQ(source.listener.title, "全 " + std::to_string(r.source_after) + " 画像");
  }
}

TEST(ParvoDoc, DropOfFilesIsNeverAMoveAndBadBlocksAddNothing) {
  ScratchDir dir("parvo_drop_blocks");
  const std::string base = WritePhoto(dir, "base.png");
  const std::string f = WritePhoto(dir, "f.png");

  std::vector<uint8_t> good = RecordBlock({{base, "a"}, {base, "b"}});
  // The second record with rotation 9: the item reader refuses it.
  std::vector<uint8_t> one_refused = good;
  // The second record starts after the count word, the first size word, the first record and its
  // own size word: 4 + 4 + size + 4. The first record's size is read from the low two bytes of its
  // size word.
  const size_t second = 4 + 4 + (good[4] | good[5] << 8) + 4;
  // This offset depends on the record layout and must follow any change to it.
  const size_t rotation_at = second + base.size() + 1 + 2 + 20;
  one_refused[rotation_at] = 9;
  std::vector<uint8_t> bad_count = good;
  // A count of 50 cannot fit in the block, so nothing is read.
  bad_count[0] = 50;
  // Cutting three bytes leaves the last record short, and the whole block is refused.
  std::vector<uint8_t> cut(good.begin(), good.end() - 3);

  // A whole block moves. One refused record turns a move into a copy. Files are never moved, and a
  // missing file is skipped. A drop with nothing requested inserts nothing.
  struct Row {
    const char* name;
    PasteSource source;
    DropEffect requested, expected;
    int added;
  } rows[] = {
      {"whole block moves", Records(good), DropEffect::move, DropEffect::move, 2},
      {"a refused record makes it a copy", Records(one_refused), DropEffect::move, DropEffect::copy, 1},
      {"a count past the block", Records(bad_count), DropEffect::move, DropEffect::none, 0},
      {"a record cut short", Records(cut), DropEffect::move, DropEffect::none, 0},
      {"files asked to move are copied", Files({f, dir / "missing.png"}), DropEffect::move, DropEffect::copy,
       1},
      {"no readable file", Files({dir / "missing.png"}), DropEffect::copy, DropEffect::none, 0},
      {"nothing requested", Records(good), DropEffect::none, DropEffect::none, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Doc d(nullptr, true);
    EXPECT_EQ(d->DropData(r.source, -1, r.requested), r.expected);
    EXPECT_EQ(d->GetCount(), r.added);
    // No row shows a message, not for a refused record, a bad block or a missing file.
    EXPECT_TRUE(d.prompter.prompts.empty());
  }
}

// ---------------------------------------------------------------- properties

TEST(ParvoDoc, PropertiesConvertAgainOnlyWhenAChangeNeedsIt) {
  ScratchDir dir("parvo_props");
  const std::string base = WritePhoto(dir, "base.png");
  // Each sheet answer edits the photo, then gives OK or Cancel. No change and a cancel after edits
  // convert nothing. A title change converts, as do rotation and colour count changes. A photo in
  // TRIM_RANGE converts on every OK. An effect word converts only when it belongs to the current
  // colour mode, which starts at COLOR_MODE_332.
  struct Row {
    const char* name;
    int trim_before;
    std::function<bool(CPhotoItem&)> sheet;
    int conversions;
  } rows[] = {
      {"no change", TRIM_WHOLE, [](CPhotoItem&) { return true; }, 0},
      {"cancel after edits", TRIM_WHOLE,
       [](CPhotoItem& i) {
         i.rotation = 1;
         return false;
       },
       0},
      {"title only", TRIM_WHOLE,
       [](CPhotoItem& i) {
         i.SetTitle("new");
         return true;
       },
       1},
      {"range: every OK", TRIM_RANGE, [](CPhotoItem&) { return true; }, 1},
      {"rotation", TRIM_WHOLE,
       [](CPhotoItem& i) {
         i.rotation = 3;
         return true;
       },
       1},
      {"colour count", TRIM_WHOLE,
       [](CPhotoItem& i) {
         i.color_count_index = 4;
         return true;
       },
       1},
      {"effect word of the current mode (256 colours)", TRIM_WHOLE,
       [](CPhotoItem& i) {
         i.effects[COLOR_MODE_332] = 0;
         return true;
       },
       1},
      {"effect word of another mode", TRIM_WHOLE,
       [](CPhotoItem& i) {
         i.effects[COLOR_MODE_BILEVEL] = 0;
         return true;
       },
       0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Doc d(nullptr, true);
    Fill(d, base, 1);
    // The trim mode is set before the selection and before the counts are reset, so only the
    // sheet's effect is counted.
    d->GetItem(0)->trim_mode = r.trim_before;
    d->SelectItem(0, true);
    d.reset_counts();
    d.window.sheets.push_back(r.sheet);
    d->OnEditProperties();
    ASSERT_EQ(d.window.sheet_calls.size(), 1u);
    EXPECT_EQ(d.window.sheet_calls[0].caption, qtv::IDS_PROPERTIES);
    EXPECT_FALSE(d.window.sheet_calls[0].several);
    EXPECT_EQ(d.conversions, r.conversions);
    // Every conversion the sheet causes reloads the source.
    EXPECT_EQ(d.reloads, r.conversions);
    if (r.conversions) {
      ASSERT_EQ(d.listener.hints.size(), 1u);
      EXPECT_EQ(d.listener.hints[0].hint, qtv::HINT_ITEMS_CHANGED);
      // The hint names the converted photo.
      EXPECT_EQ(d.listener.hints[0].item, d->GetItem(0));
    } else {
      EXPECT_TRUE(d.listener.hints.empty());
    }
  }
}

TEST(ParvoDoc, PropertiesOfSeveralPhotosHandOnAllButTheRange) {
  ScratchDir dir("parvo_props_several");
  const std::string base = WritePhoto(dir, "base.png");
  Doc d(nullptr, true);
  Fill(d, base, 4);
  // Three selected photos with different trim modes. Photo 3 is not selected.
  d->GetItem(0)->trim_mode = TRIM_RANGE;
  d->GetItem(1)->trim_mode = TRIM_COVER;
  d->GetItem(2)->trim_mode = TRIM_STRETCH;
  d->GetItem(3)->rotation = 3;  // not selected: untouched
  for (int i : {0, 1, 2}) d->SelectItem(i, true);
  d.reset_counts();
  // The sheet runs once, on the first selected photo. Its rotation and effect word are handed on
  // to the other two selected photos, but its trim mode is not.
  d.window.sheets.push_back([](CPhotoItem& i) {
    i.rotation = 1;
    i.effects[0] = 6;  // another colour mode's word: copied, no conversion of its own
    return true;
  });
  d->OnEditProperties();
  ASSERT_EQ(d.window.sheet_calls.size(), 1u);
  EXPECT_TRUE(d.window.sheet_calls[0].several);
  EXPECT_EQ(d->GetItem(1)->trim_mode, TRIM_COVER);
  EXPECT_EQ(d->GetItem(2)->trim_mode, TRIM_STRETCH);
  for (int i : {0, 1, 2}) {
    EXPECT_EQ(d->GetItem(i)->rotation, 1) << i;
    EXPECT_EQ(d->GetItem(i)->effects[0], 6) << i;
  }
  EXPECT_EQ(d->GetItem(3)->rotation, 3);
  // Each selected photo converts once and gets its own hint naming it.
  EXPECT_EQ(d.conversions, 3);
  ASSERT_EQ(d.listener.hints.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(d.listener.hints[i].item, d->GetItem(i));

  // The same sheet on photos already alike converts only the first.
  d.reset_counts();
  d.window.sheets.push_back([](CPhotoItem& i) {
    i.rotation = 2;
    return true;
  });
  // Photo 0 goes from rotation 1 to 2 and converts. Photos 1 and 2 already hold 2 and do not.
  for (int i : {1, 2}) d->GetItem(i)->rotation = 2;
  d->OnEditProperties();
  EXPECT_EQ(d.conversions, 1);

  // Several photos: the first one set to "range" is no change of its own,
  // and the others keep their trim modes.
  d->GetItem(0)->trim_mode = TRIM_WHOLE;
  d.reset_counts();
  d.window.sheets.push_back([](CPhotoItem& i) {
    i.trim_mode = TRIM_RANGE;
    return true;
  });
  d->OnEditProperties();
  EXPECT_EQ(d.conversions, 0);
  EXPECT_EQ(d->GetItem(1)->trim_mode, TRIM_COVER);
  // ... while a change to another trim mode converts and is handed on.
  d.window.sheets.push_back([](CPhotoItem& i) {
    i.trim_mode = TRIM_STRETCH;
    return true;
  });
  // Photo 0 goes from TRIM_RANGE and photo 1 from TRIM_COVER to TRIM_STRETCH, each converting.
  // Photo 2 is already TRIM_STRETCH, so there are 2 conversions in all. The counts were not reset,
  // but the previous call converted nothing.
  d->OnEditProperties();
  EXPECT_EQ(d.conversions, 2);
  EXPECT_EQ(d->GetItem(1)->trim_mode, TRIM_STRETCH);
}

// ---------------------------------------------------------------- environment

TEST(ParvoDoc, EnvironmentSettingsChangeOnlyTheDefaults) {
  // Needs SUITE_BIN_DIR to point at a build folder holding qtvdata/default.jpg, the sample photo
  // the environment sheet is opened on.
  const char* bin = std::getenv("SUITE_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  const std::string data = std::string(bin) + "/qtvdata/";
  ASSERT_TRUE(std::filesystem::is_regular_file(data + "default.jpg"));
  ScratchDir dir("parvo_env");
  const std::string base = WritePhoto(dir, "base.png");
  platform::MemoryKeyStore store;
  {
    // Inside a block, so this document is destroyed, writing its defaults to the store, before
    // `next` reads them.
    Doc d(&store, true, data);
    Fill(d, base, 1);
    d.reset_counts();
    d.window.sheets.push_back([](CPhotoItem& i) {
      i.rotation = 1;
      i.trim_mode = TRIM_STRETCH;
      i.effects[3] = 1;
      return true;
    });
    // The sheet opens on the sample photo, titled "default", with several set. OK changes only the
    // defaults new photos take: photo 0 keeps rotation 0 and TRIM_WHOLE, the next added photo
    // takes rotation 1, TRIM_STRETCH and effect word 3 = 1, and no hint is sent.
    d->OnEnvironmentSettings();
    ASSERT_EQ(d.window.sheet_calls.size(), 1u);
    EXPECT_EQ(d.window.sheet_calls[0].title, "default");
    EXPECT_EQ(d.window.sheet_calls[0].caption, qtv::IDS_ENVIRONMENT);
    EXPECT_TRUE(d.window.sheet_calls[0].several);
    EXPECT_EQ(d->GetItem(0)->rotation, 0);
    EXPECT_EQ(d->GetItem(0)->trim_mode, TRIM_WHOLE);
    ASSERT_EQ(d->AddImage(base, -1), 1);
    EXPECT_EQ(d->GetItem(1)->rotation, 1);
    EXPECT_EQ(d->GetItem(1)->trim_mode, TRIM_STRETCH);
    EXPECT_EQ(d->GetItem(1)->effects[3], 1);
    EXPECT_TRUE(d.listener.hints.empty());

    // Cancel keeps the defaults.
    d.window.sheets.push_back([](CPhotoItem& i) {
      i.rotation = 3;
      return false;
    });
    d->OnEnvironmentSettings();
    // Cancel leaves the stored rotation default at 1.
    EXPECT_EQ(d->options().rotate_mode, 1);
  }
  Doc next(&store, true, data);
  ASSERT_EQ(next->AddImage(base, -1), 1);
  // A new document on the same store gives its first photo the defaults read back from the
  // profile. An effect word the sheet did not edit is checked as well.
  EXPECT_EQ(next->GetItem(0)->rotation, 1);
  EXPECT_EQ(next->GetItem(0)->trim_mode, TRIM_STRETCH);
  EXPECT_EQ(next->GetItem(0)->effects[3], 1);
  EXPECT_EQ(next->GetItem(0)->effects[4], 5);

  // Without the sample photo there is no sheet.
  Doc missing(&store, true, dir / "nowhere/");
  // Without default.jpg in the data folder, the command opens no sheet.
  missing->OnEnvironmentSettings();
  EXPECT_TRUE(missing.window.sheet_calls.empty());
}

// ---------------------------------------------------------------- image settings

TEST(ParvoDoc, PhoneTablesHoldEveryModelRow) {
  // Each row is a command id, a menu label and a width and height. The tables must hold the rows
  // in this menu order, which is not id order, and FindPhoneSize must still map each id to its own
  // entry.
  struct Row {
    int id;
    const char* label;
    int w, h;
  } standby[] =
      {
          {32811, "D502i/D209i", 96, 120},
          {32812, "ER209i", 120, 72},
          {32813, "F502i/F502it/F209i", 96, 78},
          {32814, "KO209i", 96, 96},
          {32815, "N502i/N502it/N821i", 118, 114},
          {32816, "N209i", 108, 82},
          {32817, "NM502i", 95, 76},
          {32818, "P502i", 96, 95},
          {32819, "P209i/P209iS", 96, 91},
          {32820, "P821i", 118, 114},
          {32821, "R209i/R691i", 96, 72},
          {32822, "SH821i", 96, 78},
          {32829, "SO502i", 120, 72},
          {32823, "SO502iWM", 120, 120},
          {32824, "D503i", 132, 142},
          {32825, "F503i", 120, 130},
          {32826, "N503i", 120, 130},
          {32827, "P503i", 120, 115},
          {32828, "SO503i", 120, 120},
      },
    wallpaper[] = {
        {32833, "J-DN02", 120, 94},  {32836, "J-K03", 120, 110}, {32840, "J-N03", 120, 126},
        {32837, "J-PE03", 120, 126}, {32834, "J-SA02", 96, 92},  {32831, "J-SH02", 96, 84},
        {32832, "J-SH03", 96, 90},   {32838, "J-SH04", 96, 130}, {32839, "J-SH05", 120, 160},
        {32835, "J-T04", 96, 90},
    };
  // An ASSERT inside the lambda returns from the lambda only. The separator is expected before one
  // row alone, found by its label.
  auto check = [](std::span<const qtv::PhoneSize> table, std::span<const Row> rows) {
    ASSERT_EQ(table.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(rows[i].label);
      EXPECT_EQ(table[i].id, rows[i].id);
      EXPECT_STREQ(table[i].label, rows[i].label);
      EXPECT_EQ(table[i].width, rows[i].w);
      EXPECT_EQ(table[i].height, rows[i].h);
      EXPECT_EQ(table[i].separator_before, std::string(rows[i].label) == "D503i");
      EXPECT_EQ(qtv::FindPhoneSize(rows[i].id), &table[i]);
    }
  };
  check(qtv::IModeStandbySizes(), standby);
  check(qtv::JSkyWallpaperSizes(), wallpaper);
  // The last id of the standby run has no table entry.
  EXPECT_EQ(qtv::FindPhoneSize(qtv::res::ID_SIZE_IMODE_STANDBY_LAST), nullptr);
}

TEST(ParvoDoc, ImageSettingsCommandsConvertByTheirRules) {
  ScratchDir dir("parvo_settings");
  const std::string base = WritePhoto(dir, "base.png");
  using Step = std::function<void(Doc&)>;
  // A step runs one command and expects the document to handle it.
  auto cmd = [](int id) { return Step([id](Doc& d) { EXPECT_TRUE(d->OnCommand(id)); }); };
  // Queues a size dialog that gives OK with the sizes unchanged.
  auto size_ok = [](Doc& d) { d.window.sizes.push_back([](int&, int&) { return true; }); };
  // Per row: photos to fill, steps, expected conversions and hints, the resulting width, height,
  // device and size kind, and the radio items marked.
  struct Row {
    const char* name;
    int photos;
    std::vector<Step> steps;
    int conversions;
    std::vector<int> hints;
    int width, height, device, kind;
    std::vector<int> marked;  // colour, size and zoom items with the mark
  } rows[] = {
      {"96 x 72 i-mode twice",
       3,
       {cmd(qtv::res::ID_SIZE_IMODE_STANDARD), cmd(qtv::res::ID_SIZE_IMODE_STANDARD)},
       0,
       {},
       96,
       72,
       0,
       0,
       {qtv::res::ID_COLOR_MODE_256, qtv::res::ID_SIZE_IMODE_STANDARD, qtv::res::ID_ZOOM_NORMAL}},
      {"i-mode custom, OK unchanged",
       3,
       {size_ok, cmd(qtv::res::ID_SIZE_IMODE_CUSTOM)},
       3,
       {4},
       96,
       72,
       0,
       1,
       {qtv::res::ID_COLOR_MODE_256, qtv::res::ID_SIZE_IMODE_CUSTOM, qtv::res::ID_ZOOM_NORMAL}},
      {"i-mode custom, cancel",
       3,
       {cmd(qtv::res::ID_SIZE_IMODE_CUSTOM)},
       0,
       {},
       96,
       72,
       0,
       0,
       {qtv::res::ID_COLOR_MODE_256, qtv::res::ID_SIZE_IMODE_STANDARD, qtv::res::ID_ZOOM_NORMAL}},
      {"P821i then N502i",
       2,
       {cmd(qtv::res::ID_SIZE_IMODE_STANDBY_FIRST + 9), cmd(qtv::res::ID_SIZE_IMODE_STANDBY_FIRST + 4)},
       4,
       {4, 4},
       118,
       114,
       0,
       1,
       {qtv::res::ID_COLOR_MODE_256, qtv::res::ID_SIZE_IMODE_CUSTOM, qtv::res::ID_ZOOM_NORMAL}},
      {"the standby run's last id (no menu item) changes nothing",
       2,
       {cmd(qtv::res::ID_SIZE_IMODE_STANDBY_LAST)},
       0,
       {},
       96,
       72,
       0,
       0,
       {qtv::res::ID_COLOR_MODE_256, qtv::res::ID_SIZE_IMODE_STANDARD, qtv::res::ID_ZOOM_NORMAL}},
      {"J-SH05",
       2,
       {cmd(qtv::res::ID_SIZE_JSKY_WALLPAPER_FIRST + 8)},
       2,
       {4},
       120,
       160,
       2,
       5,
       {qtv::res::ID_COLOR_MODE_256, qtv::res::ID_SIZE_JSKY_CUSTOM, qtv::res::ID_ZOOM_NORMAL}},
      {"J-Sky standard",
       1,
       {cmd(qtv::res::ID_SIZE_JSKY_STANDARD), cmd(qtv::res::ID_SIZE_JSKY_STANDARD)},
       1,
       {4},
       96,
       72,
       2,
       4,
       {qtv::res::ID_COLOR_MODE_256, qtv::res::ID_SIZE_JSKY_STANDARD, qtv::res::ID_ZOOM_NORMAL}},
      {"Quirl standard",
       1,
       {cmd(qtv::res::ID_SIZE_QUIRL_STANDARD)},
       1,
       {4},
       153,
       115,
       1,
       2,
       {qtv::res::ID_COLOR_MODE_256, qtv::res::ID_SIZE_QUIRL_STANDARD, qtv::res::ID_ZOOM_NORMAL}},
      {"Quirl custom 200 x 150",
       1,
       {[](Doc& d) {
          d.window.sizes.push_back([](int& w, int& h) {
            w = 200;
            h = 150;
            return true;
          });
        },
        cmd(qtv::res::ID_SIZE_QUIRL_CUSTOM)},
       1,
       {4},
       200,
       150,
       1,
       3,
       {qtv::res::ID_COLOR_MODE_256, qtv::res::ID_SIZE_QUIRL_CUSTOM, qtv::res::ID_ZOOM_NORMAL}},
      {"zoom 2 twice",
       2,
       {cmd(qtv::res::ID_ZOOM_DOUBLE), cmd(qtv::res::ID_ZOOM_DOUBLE)},
       2,
       {4},
       96,
       72,
       0,
       0,
       {qtv::res::ID_COLOR_MODE_256, qtv::res::ID_SIZE_IMODE_STANDARD, qtv::res::ID_ZOOM_DOUBLE}},
      {"zoom 1 while 1",
       2,
       {cmd(qtv::res::ID_ZOOM_NORMAL)},
       0,
       {},
       96,
       72,
       0,
       0,
       {qtv::res::ID_COLOR_MODE_256, qtv::res::ID_SIZE_IMODE_STANDARD, qtv::res::ID_ZOOM_NORMAL}},
      {"256 colours again converts",
       2,
       {cmd(qtv::res::ID_COLOR_MODE_256)},
       2,
       {4},
       96,
       72,
       0,
       0,
       {qtv::res::ID_COLOR_MODE_256, qtv::res::ID_SIZE_IMODE_STANDARD, qtv::res::ID_ZOOM_NORMAL}},
      {"black and white",
       2,
       {cmd(qtv::res::ID_COLOR_MODE_MONO)},
       2,
       {4},
       96,
       72,
       0,
       0,
       {qtv::res::ID_COLOR_MODE_MONO, qtv::res::ID_SIZE_IMODE_STANDARD, qtv::res::ID_ZOOM_NORMAL}},
      {"empty document: settings and marks only",
       0,
       {cmd(qtv::res::ID_COLOR_MODE_4096), cmd(qtv::res::ID_SIZE_JSKY_WALLPAPER_FIRST + 8),
        cmd(qtv::res::ID_ZOOM_DOUBLE)},
       0,
       {},
       120,
       160,
       2,
       5,
       {qtv::res::ID_COLOR_MODE_4096, qtv::res::ID_SIZE_JSKY_CUSTOM, qtv::res::ID_ZOOM_DOUBLE}},
  };
  // Every radio item. Each row expects exactly its listed items marked and all others unmarked.
  const int all_marks[] = {
      qtv::res::ID_COLOR_MODE_MONO,    qtv::res::ID_COLOR_MODE_GRAY4,    qtv::res::ID_COLOR_MODE_GRAY16,
      qtv::res::ID_COLOR_MODE_256,     qtv::res::ID_COLOR_MODE_4096,     qtv::res::ID_SIZE_IMODE_STANDARD,
      qtv::res::ID_SIZE_IMODE_CUSTOM,  qtv::res::ID_SIZE_QUIRL_STANDARD, qtv::res::ID_SIZE_QUIRL_CUSTOM,
      qtv::res::ID_SIZE_JSKY_STANDARD, qtv::res::ID_SIZE_JSKY_CUSTOM,    qtv::res::ID_ZOOM_NORMAL,
      qtv::res::ID_ZOOM_DOUBLE};
  // Standard twice from the default 96 x 72, kind 0, changes nothing. Custom with OK converts
  // every photo even at unchanged size. The standby +9 and +4 entries are both 118 x 114, yet the
  // second converts again: 2 photos x 2 = 4 conversions. ID_SIZE_JSKY_STANDARD keeps 96 x 72 but
  // changes device to 2, so only its first call converts.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Doc d(nullptr, true);
    Fill(d, base, r.photos);
    d.reset_counts();
    // A second zoom double and zoom normal while normal convert nothing, yet the 256-colour
    // command converts though the mode is unchanged. On an empty document, settings and marks
    // change with no conversion and no hint.
    for (const Step& s : r.steps) s(d);
    EXPECT_EQ(d.conversions, r.conversions);
    EXPECT_EQ(d.reloads, r.conversions);
    EXPECT_EQ(d.listener.hint_list(), r.hints);
    EXPECT_EQ(d->settings().target_width, r.width);
    EXPECT_EQ(d->settings().target_height, r.height);
    EXPECT_EQ(d->settings().device, r.device);
    EXPECT_EQ(d->size_kind(), r.kind);
    // The wait cursor ends off, even for rows that converted nothing.
    EXPECT_EQ(d.listener.wait_depth, 0);
    for (int id : all_marks) {
      const bool want = std::find(r.marked.begin(), r.marked.end(), id) != r.marked.end();
      EXPECT_EQ(d->CommandMark(id), want) << id;
    }
    // A command without a radio mark gives nullopt, the standby commands too. Their choice shows
    // as the mark on ID_SIZE_IMODE_CUSTOM.
    EXPECT_EQ(d->CommandMark(qtv::res::ID_EDIT_COPY), std::nullopt);
    EXPECT_EQ(d->CommandMark(qtv::res::ID_SIZE_IMODE_STANDBY_FIRST + 9), std::nullopt);
  }
}

TEST(ParvoDoc, SizesAndModeAreKeptInTheProfile) {
  ScratchDir dir("parvo_profile");
  const std::string base = WritePhoto(dir, "base.png");
  platform::MemoryKeyStore store;
  {
    // The settings reach the store when this inner document is destroyed at the closing brace.
    Doc d(&store, true);
    EXPECT_EQ(d->settings().color_mode, COLOR_MODE_332);
    d->OnCommand(qtv::res::ID_SIZE_JSKY_WALLPAPER_FIRST + 8);
    d->OnCommand(qtv::res::ID_COLOR_MODE_GRAY16);
    d->OnCommand(qtv::res::ID_ZOOM_DOUBLE);
  }
  platform::Profile profile(store, "Tovra\\Corvel\\7.0", "Pictavo");
  EXPECT_EQ(profile.get_int("Options", "J-Sky Image Size Width", 0), 120);
  EXPECT_EQ(profile.get_int("Options", "J-Sky Image Size Height", 0), 160);
  EXPECT_EQ(profile.get_int("Options", "Custom Size", 0), 5);
  // The 16-grey mode is stored as 2, and the wallpaper command as size kind 5 with its 120 x 160
  // under the width and height keys read above.
  EXPECT_EQ(profile.get_int("Options", "Color Mode", 0), 2);
  {
    Doc next(&store, true);
    EXPECT_EQ(next->size_kind(), 5);
    EXPECT_EQ(next->settings().target_width, 120);
    EXPECT_EQ(next->settings().target_height, 160);
    EXPECT_EQ(next->settings().device, DEVICE_JSKY);
    EXPECT_EQ(next->settings().color_mode, COLOR_MODE_GREY16);
    EXPECT_EQ(next->settings().zoom, 1);  // the zoom is not kept
    EXPECT_EQ(next->CommandMark(qtv::res::ID_SIZE_JSKY_CUSTOM), true);
  }

  // Values written into a fresh store before the document is built, and what its constructor makes
  // of them.
  struct Row {
    const char* name;
    std::vector<std::pair<const char*, int>> stored;
    int width, height, device, kind;
  } rows[] = {
      {"unknown size kind 7", {{"Custom Size", 7}}, 96, 72, 0, 7},
      {"i-mode custom with width 0",
       {{"Custom Size", 1}, {"iMode Image Size Width", 0}, {"iMode Image Size Height", 50}},
       96,
       50,
       0,
       1},
      {"J-Sky custom of 2 gigapixels",
       {{"Custom Size", 5}, {"J-Sky Image Size Width", 65536}, {"J-Sky Image Size Height", 32768}},
       96,
       72,
       2,
       5},
      {"Quirl custom, negative", {{"Custom Size", 3}, {"Quirl Image Size Width", -4}}, 153, 115, 1, 3},
  };
  // Unknown kind 7 is kept while the size falls back to 96 x 72, device 0. A stored width of 0
  // falls back to 96 while height 50 is kept. 65536 x 32768 = 2,147,483,648 pixels resets both
  // sides, though each is positive. Width -4 gives 153, and the unstored height gives 115.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    platform::MemoryKeyStore s;
    platform::Profile p(s, "Tovra\\Corvel\\7.0", "Pictavo");
    // Written under the same key path and section the document reads.
    for (const auto& [name, value] : r.stored) ASSERT_TRUE(p.write_int("Options", name, value));
    Doc d(&s, true);
    EXPECT_EQ(d->settings().target_width, r.width);
    EXPECT_EQ(d->settings().target_height, r.height);
    EXPECT_EQ(d->settings().device, r.device);
    EXPECT_EQ(d->size_kind(), r.kind);
  }
}

TEST(ParvoDoc, ApplySettingsGoesOnPastAPhotoThatFails) {
  ScratchDir dir("parvo_apply");
  const std::string a = WritePhoto(dir, "a.png");
  const std::string gone = WritePhoto(dir, "gone.png");
  // Real conversions, so a missing source file really fails.
  Doc d(nullptr, false);
  ASSERT_EQ(d->AddImage(gone, -1), 1);
  ASSERT_EQ(d->AddImage(a, -1), 1);
  ASSERT_NE(d->GetItem(1)->ConvertedImage(), nullptr);
  // Removed after it converted once, so only a later reload fails.
  std::filesystem::remove(gone);
  d.reset_counts();
  // Both photos convert with reload. The first fails with one READ_FAILED message naming the file
  // and stays in the list without a converted image. The second now has a 4-entry colour map.
  d->OnCommand(qtv::res::ID_COLOR_MODE_GRAY4);
  EXPECT_EQ(d.conversions, 2);
  ASSERT_EQ(d.prompter.prompts.size(), 1u);
  EXPECT_EQ(d.prompter.prompts[0].string_id, qtv::IDS_READ_FAILED);
  EXPECT_EQ(d.prompter.prompts[0].text, "画像ファイル gone.png の読み込みに失敗しました。");
  EXPECT_EQ(d->GetCount(), 2);
  EXPECT_EQ(d->GetItem(0)->ConvertedImage(), nullptr);
  ASSERT_NE(d->GetItem(1)->ConvertedImage(), nullptr);
  EXPECT_EQ(d->GetItem(1)->ConvertedImage()->colormap().count(), 4);
  // One hint for the whole run, one wait cursor pair, and at least one idle status.
  EXPECT_EQ(d.listener.hint_list(), std::vector<int>{qtv::HINT_CELLS_REMADE});
  EXPECT_EQ(d.listener.wait_pairs, 1);
  EXPECT_EQ(d.listener.wait_depth, 0);
  EXPECT_GE(d.listener.idle, 1);

  d.reset_counts();
  // Without reload nothing is reloaded, and the hint is 3 instead of 4.
  d->ApplySettingsToAll(false);
  EXPECT_EQ(d.reloads, 0);
  EXPECT_EQ(d.listener.hint_list(), std::vector<int>{qtv::HINT_ITEMS_CHANGED});
}

// ---------------------------------------------------------------- messages and edit commands

TEST(ParvoDoc, MessagesOfTheEditAndTemplateCommands) {
  ScratchDir dir("parvo_messages");
  const std::string base = WritePhoto(dir, "base.png");
  using platform::PromptAnswer;
  using platform::PromptButtons;

  {
    // With no photos, both template commands show IDS_NO_IMAGES with an OK button.
    SCOPED_TRACE("empty document: 184 for both template commands");
    Doc d(nullptr, true);
    d->OnTemplateAdd();
    d->OnTemplateClear();
    ASSERT_EQ(d.prompter.prompts.size(), 2u);
    for (const auto& p : d.prompter.prompts) {
      EXPECT_EQ(p.string_id, qtv::IDS_NO_IMAGES);
      EXPECT_EQ(p.text,
                "画像ファイルがありません。\n\n「ファイル」メニューの「画像ファイルを開く」を選んで\n"
                "画像ファイルを読み込んでください。");
      EXPECT_EQ(p.buttons, PromptButtons::ok);
    }
  }
  Doc d(nullptr, true);
  Fill(d, base, 3);
  d.reset_counts();
  // With photos but none selected, each command asks for a selection instead.
  d->OnTemplateAdd();
  d->OnTemplateClear();
  ASSERT_EQ(d.prompter.prompts.size(), 2u);
  EXPECT_EQ(d.prompter.prompts[0].string_id, qtv::IDS_SELECT_TO_ADD_TEMPLATE);
  EXPECT_EQ(d.prompter.prompts[0].text, "テンプレートを追加する画像を選択してください。");
  EXPECT_EQ(d.prompter.prompts[1].string_id, qtv::IDS_SELECT_TO_CLEAR_TEMPLATES);
  EXPECT_EQ(d.prompter.prompts[1].text, "テンプレートを消去する画像を選択してください。");

  // Add a template to photos 0 and 1: converted without reloading, hint 3.
  d->SelectItem(0, true);
  d->SelectItem(1, true);
  d.reset_counts();
  d.window.templates.push_back({true, "/t/sun.gif"});
  // Both selected photos convert without reload, and a single hint 3 with null covers the several
  // photos.
  d->OnTemplateAdd();
  EXPECT_EQ(d->GetItem(0)->GetTemplate(0), "/t/sun.gif");
  EXPECT_EQ(d->GetItem(1)->GetTemplate(0), "/t/sun.gif");
  EXPECT_FALSE(d->GetItem(2)->HasTemplates());
  EXPECT_EQ(d.conversions, 2);
  EXPECT_EQ(d.reloads, 0);
  ASSERT_EQ(d.listener.hints.size(), 1u);
  EXPECT_EQ(d.listener.hints[0].hint, 3);
  EXPECT_EQ(d.listener.hints[0].item, nullptr);
  d.reset_counts();
  d.window.templates.push_back({true, ""});  // OK without a template: nothing
  d->OnTemplateAdd();
  EXPECT_EQ(d.conversions, 0);

  // Clear: 177 asked; No keeps; Yes clears the photos that have templates.
  d->SelectItem(2, true);
  d.reset_counts();
  // The answers are taken in order: No for the first clear, Yes for the second.
  d.prompter.answers = {PromptAnswer::no, PromptAnswer::yes};
  d->OnTemplateClear();
  EXPECT_TRUE(d->GetItem(0)->HasTemplates());
  EXPECT_EQ(d.conversions, 0);
  // Only photos 0 and 1 hold templates, so there are two conversions though three photos are
  // selected.
  d->OnTemplateClear();
  ASSERT_EQ(d.prompter.prompts.size(), 2u);
  EXPECT_EQ(d.prompter.prompts[1].string_id, qtv::IDS_CLEAR_TEMPLATES);
  EXPECT_EQ(d.prompter.prompts[1].text,
            "選択された画像からすべてのテンプレートを消去します。\n\n"
            "操作を続ける場合は[はい]を、キャンセルする場合は[いいえ]を押してください。");
  EXPECT_EQ(d.prompter.prompts[1].buttons, PromptButtons::yes_no);
  EXPECT_FALSE(d->GetItem(0)->HasTemplates());
  EXPECT_EQ(d.conversions, 2);
  EXPECT_EQ(d.reloads, 0);
  EXPECT_EQ(d.listener.hint_list(), std::vector<int>{3});

  // Delete: 178; No keeps the photos, Yes removes the selected three.
  d->SelectItem(2, false);
  d.reset_counts();
  // Photos 0 and 1 stay selected. No keeps them and sends no hint.
  d.prompter.answers = {PromptAnswer::no};
  d->OnEditClear();
  EXPECT_EQ(d->GetCount(), 3);
  ASSERT_EQ(d.prompter.prompts.size(), 1u);
  EXPECT_EQ(d.prompter.prompts[0].string_id, qtv::IDS_DELETE);
  EXPECT_EQ(d.prompter.prompts[0].text,
            "選択された画像をサムネイル ウィンドウから削除します。\n\n"
            "操作を続ける場合は[はい]を、キャンセルする場合は[いいえ]を押してください。");
  EXPECT_EQ(d.prompter.prompts[0].buttons, PromptButtons::yes_no);
  EXPECT_TRUE(d.listener.hints.empty());
  // Yes deletes photos 0 and 1, leaving t2, with one list-changed hint and a title counting one
  // photo.
  d->OnEditClear();
  EXPECT_EQ(d.titles(), std::vector<std::string>{"t2"});
  EXPECT_EQ(d.listener.hint_list(), std::vector<int>{2});
  EXPECT_EQ(d.listener.title, "全 1 画像");
}

TEST(ParvoDoc, CutAsksNothingAndCopyPacksAtOnce) {
  ScratchDir dir("parvo_cut");
  const std::string base = WritePhoto(dir, "base.png");
  Doc d(nullptr, true);
  Fill(d, base, 3);
  d.reset_counts();
  d->OnEditCut();  // nothing selected: nothing happens
  EXPECT_FALSE(d.window.clip_set);
  EXPECT_EQ(d->GetCount(), 3);
  // Cut is disabled with no selection, while select all stays enabled.
  EXPECT_FALSE(d->IsCommandEnabled(qtv::res::ID_EDIT_CUT));
  EXPECT_TRUE(d->IsCommandEnabled(qtv::res::ID_EDIT_SELECT_ALL));

  d->GetItem(1)->rotation = 2;
  d->SelectItem(1, true);
  EXPECT_TRUE(d->IsCommandEnabled(qtv::res::ID_EDIT_CUT));
  // Cut asks no question. It removes t1 and puts its record, rotation included, on the clipboard
  // at once.
  d->OnEditCut();
  EXPECT_TRUE(d.prompter.prompts.empty());
  EXPECT_EQ(d.titles(), (std::vector<std::string>{"t0", "t2"}));
  ASSERT_TRUE(d.window.clip_set);
  std::vector<std::unique_ptr<CPhotoItem>> items;
  ASSERT_EQ(qtv::ReadFrameItems(d.window.clip.data(), d.window.clip.size(), items), qtv::FrameResult::ok);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->GetTitle(), "t1");
  EXPECT_EQ(items[0]->rotation, 2);

  // What was cut pastes back with its settings.
  EXPECT_FALSE(d->IsCommandEnabled(qtv::res::ID_EDIT_PASTE));
  // Paste is enabled only once the window's clipboard offers a block.
  d.window.offered = Records(d.window.clip);
  EXPECT_TRUE(d->IsCommandEnabled(qtv::res::ID_EDIT_PASTE));
  // Index 1 puts t1 back between t0 and t2.
  d.window.index = 1;
  d->OnEditPaste();
  EXPECT_EQ(d.titles(), (std::vector<std::string>{"t0", "t1", "t2"}));
  EXPECT_EQ(d->GetItem(1)->rotation, 2);

  // Select all: hint 5 with null; one photo: hint 5 with it, remembered.
  d.reset_counts();
  d->OnCommand(qtv::res::ID_EDIT_SELECT_ALL);
  EXPECT_EQ(d->GetSelectedCount(), 3);
  ASSERT_EQ(d.listener.hints.size(), 1u);
  EXPECT_EQ(d.listener.hints[0].hint, 5);
  EXPECT_EQ(d.listener.hints[0].item, nullptr);
  // Deselecting one photo names it in the hint and makes it the anchor.
  d->SelectItem(2, false);
  EXPECT_EQ(d.listener.hints.back().item, d->GetItem(2));
  EXPECT_EQ(d->GetAnchor(), 2);
  d->SelectItem(7, true);  // no such photo
  EXPECT_EQ(d.listener.hints.size(), 2u);
  EXPECT_EQ(d->GetAnchor(), 2);
}

// ---------------------------------------------------------------- open, lists, title

TEST(ParvoDoc, OpenImagesRemembersFolderAndPreview) {
  ScratchDir dir("parvo_open");
  const std::string a = WritePhoto(dir, "a.png");
  const std::string b = WritePhoto(dir, "b.png");
  // A file named .png holding text, which is no readable picture.
  std::ofstream(dir / "not-a-picture.png") << "text";
  platform::MemoryKeyStore store;
  Doc d(&store, true);
  d.window.set_preview = false;
  d.window.chooser.push_back({true, {a, dir / "not-a-picture.png", b}});
  // The chooser starts in documents_folder with preview on. The text file is left out of the list
  // and the recent list, and one list-changed hint follows.
  d->OnFileOpenImages();
  EXPECT_EQ(d.window.chooser_folder, "/home/u/Documents/");
  EXPECT_TRUE(d.window.chooser_preview);
  EXPECT_EQ(d.titles(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(d.window.recent, (std::vector<std::string>{a, b}));
  EXPECT_TRUE(d.prompter.prompts.empty());
  EXPECT_EQ(d.listener.hint_list(), std::vector<int>{2});
  // The folder of the opened files, ending in "/", and the preview switch the chooser returned are
  // already in the profile while the document still lives.
  platform::Profile profile(store, "Tovra\\Corvel\\7.0", "Pictavo");
  EXPECT_EQ(profile.get_string("Options", "Default Image Directory"), dir.path() + "/");
  EXPECT_EQ(profile.get_int("Options", "Preview File", 1), 0);

  d.reset_counts();
  // Cancel: the next chooser starts in the remembered folder with preview off, adds nothing and
  // sends no hint.
  d.window.chooser.push_back({false, {a}});  // Cancel
  d->OnFileOpenImages();
  EXPECT_EQ(d.window.chooser_folder, dir.path() + "/");
  EXPECT_FALSE(d.window.chooser_preview);
  EXPECT_EQ(d->GetCount(), 2);
  EXPECT_TRUE(d.listener.hints.empty());
}

TEST(ParvoDoc, ImageListAddsAtTheInsertionPointAndNewDocumentEmpties) {
  ScratchDir dir("parvo_list");
  const std::string a = WritePhoto(dir, "a.png");
  const std::string b = WritePhoto(dir, "b.png");
  // A list of three entries, the second naming a missing file.
  std::ofstream(dir / "list.ini") << "[Document Information]\nItemNum=3\n[Image1]\nFileName=" << a
                                  << "\n[Image2]\nFileName=" << dir / "missing.png"
                                  << "\n[Image3]\nFileName=" << b << "\n";
  Doc d(nullptr, true);
  // The missing entry is skipped: two photos, one hint, and a title counting two.
  EXPECT_EQ(d->LoadIniDocument(dir / "list.ini"), 2);
  EXPECT_EQ(d.titles(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(d.listener.hint_list(), std::vector<int>{2});
  EXPECT_EQ(d.listener.title, "全 2 画像");
  // A missing list file adds nothing and sends no hint.
  EXPECT_EQ(d->LoadIniDocument(dir / "missing.ini"), 0);
  EXPECT_EQ(d.listener.hints.size(), 1u);

  // A new document empties the list, and its title counts zero.
  d->OnNewDocument();
  EXPECT_EQ(d->GetCount(), 0);
  EXPECT_EQ(d->GetTitle(), "全 0 画像");
  EXPECT_EQ(d->title_count(), 0);
}
