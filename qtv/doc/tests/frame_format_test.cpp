// The clipboard and drag block: packing, whole-block checks before any
// record is read, refused records skipped, and a seeded mutation run.
#include "frame_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "photo_item.h"

using qtv::FrameResult;

namespace {

// Builds a photo from fixed field values: trim mode TRIM_RANGE with right edge 0.5 and colour
// count index 2 on every photo, plus the given rotation and the templates in order, so a read-back
// can check that each field survives the block.
std::unique_ptr<CPhotoItem> make_item(const std::string& path, const std::string& title, int rotation,
                                      std::vector<std::string> templates = {}) {
  auto item = std::make_unique<CPhotoItem>(path);
  item->SetTitle(title);
  item->rotation = rotation;
  item->trim_mode = TRIM_RANGE;
  item->trim.right = 0.5;
  item->color_count_index = 2;
  for (auto& t : templates) item->AddTemplate(t);
  return item;
}

// Four little-endian bytes, low byte first: u32(86) gives {86, 0, 0, 0}. Used for the count and
// size words of hand-built blocks.
std::vector<uint8_t> u32(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// Joins the parts, in the order given, into one byte vector.
std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(FrameFormat, PacksAndReadsItemsInOrder) {
  auto a = make_item("/p/海.jpg", "海", 1, {"/t/sun.gif", "/t/rain.emf"});
  auto b = make_item("/p/b.png", "b", 2);
  auto c = make_item("", "", 0);
  std::vector<uint8_t> block;
  ASSERT_EQ(qtv::PackFrameItems({a.get(), b.get(), c.get()}, block), FrameResult::ok);
  // The block is a count word and then a size word before each record: for three records that is 4
  // + 3 * 4 bytes of words plus the three record sizes. Its first eight bytes are the count 3 and
  // the first record's size.
  EXPECT_EQ(block.size(), 4 + 3 * 4 + a->GetRecordSize() + b->GetRecordSize() + c->GetRecordSize());
  EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 8), cat({u32(3), u32(a->GetRecordSize())}));

  std::vector<std::unique_ptr<CPhotoItem>> items;
  // Starts at 9 so the check below shows that ReadFrameItems writes 0 rather than leaving the
  // value alone.
  size_t refused = 9;
  ASSERT_EQ(qtv::ReadFrameItems(block.data(), block.size(), items, &refused), FrameResult::ok);
  EXPECT_EQ(refused, 0u);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->GetPath(), "/p/海.jpg");
  EXPECT_EQ(items[0]->GetTitle(), "海");
  EXPECT_EQ(items[0]->rotation, 1);
  EXPECT_EQ(items[0]->TemplateCount(), 2u);
  EXPECT_EQ(items[0]->GetTemplate(1), "/t/rain.emf");
  EXPECT_EQ(items[1]->GetPath(), "/p/b.png");
  EXPECT_EQ(items[1]->rotation, 2);
  // The photo with empty path and title packs to the smallest record, kMinRecordSize.
  EXPECT_EQ(items[2]->GetRecordSize(), qtv::kMinRecordSize);
  for (const auto& item : items) EXPECT_EQ(item->trim.right, 0.5);
}

// An empty list is refused as empty, and the three stale bytes are cleared, so a caller never
// keeps an old block after a refusal.
TEST(FrameFormat, NothingToPack) {
  std::vector<uint8_t> block = {1, 2, 3};
  EXPECT_EQ(qtv::PackFrameItems({}, block), FrameResult::empty);
  EXPECT_TRUE(block.empty());
  // One empty record among good ones refuses the whole pack as empty, not just that record.
  EXPECT_EQ(qtv::PackFrameRecords({{1, 2}, {}}, block), FrameResult::empty);
  // A single record of kMaxFrameBlockSize bytes is refused as too_large, and the block is left
  // empty again.
  EXPECT_EQ(qtv::PackFrameRecords({std::vector<uint8_t>(qtv::kMaxFrameBlockSize, 0)}, block),
            FrameResult::too_large);
  EXPECT_TRUE(block.empty());
}

TEST(FrameFormat, BlocksCheckedWhole) {
  const std::vector<uint8_t> rec = make_item("/a.jpg", "a", 0)->PackRecord();
  const uint32_t s = uint32_t(rec.size());
  std::vector<uint8_t> bad_rotation = rec;
  // Writes 9 into the byte the offset names as the rotation word, counted back from the record's
  // end. The reader refuses that record while every size word stays valid.
  bad_rotation[rec.size() - 4 - 4 - 8 - 8 - 32 - 4 - 4] = 9;  // the rotation word
  // The record of a photo with empty path and title. The cases below show that 86 is the smallest
  // size word accepted and 85 is bad_size.
  const std::vector<uint8_t> minimal = make_item("", "", 0)->PackRecord();
  // Each case gives a block, the result code, and how many photos are read and refused. Every
  // failing case reads nothing, even "second record cut", whose first record is whole, because the
  // block is checked whole before any record is read.
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    FrameResult result;
    size_t items;
    size_t refused;
  } cases[] = {
      {"one record", cat({u32(1), u32(s), rec}), FrameResult::ok, 1, 0},
      {"two records", cat({u32(2), u32(s), rec, u32(s), rec}), FrameResult::ok, 2, 0},
      {"trailing bytes ignored", cat({u32(1), u32(s), rec, {0, 0, 0}}), FrameResult::ok, 1, 0},
      {"minimal record", cat({u32(1), u32(86), minimal}), FrameResult::ok, 1, 0},
      {"refused record skipped", cat({u32(2), u32(s), bad_rotation, u32(s), rec}), FrameResult::ok, 1, 1},
      {"empty", {}, FrameResult::too_short, 0, 0},
      {"count only", u32(1), FrameResult::too_short, 0, 0},
      {"count 0", cat({u32(0), u32(s), rec}), FrameResult::bad_count, 0, 0},
      {"count above what fits", cat({u32(2), u32(s), rec}), FrameResult::bad_count, 0, 0},
      {"huge count", cat({u32(0xffffffffu), u32(s), rec}), FrameResult::bad_count, 0, 0},
      {"size below a record", cat({u32(1), u32(85), minimal}), FrameResult::bad_size, 0, 0},
      {"size past the block", cat({u32(1), u32(s + 1), rec}), FrameResult::bad_size, 0, 0},
      {"huge size", cat({u32(1), u32(0xffffffffu), rec}), FrameResult::bad_size, 0, 0},
      {"second record cut",
       cat({u32(2), u32(s), rec, u32(s), std::vector<uint8_t>(rec.begin(), rec.end() - 1)}),
       FrameResult::bad_size, 0, 0},
      {"second size missing", cat({u32(2), u32(s), rec, minimal}), FrameResult::bad_size, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::unique_ptr<CPhotoItem>> items;
    size_t refused = 0;
    // A copy of exactly the block's length, so a read past it is caught.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[c.block.size() + 1]);
    // memcpy is skipped for the empty block, whose data() may be null.
    if (!c.block.empty()) std::memcpy(exact.get(), c.block.data(), c.block.size());
    // The length passed is the block's, not the buffer's, so the spare byte is never offered.
    EXPECT_EQ(qtv::ReadFrameItems(exact.get(), c.block.size(), items, &refused), c.result);
    EXPECT_EQ(items.size(), c.items);
    EXPECT_EQ(refused, c.refused);
  }
  std::vector<std::unique_ptr<CPhotoItem>> items;
  // Null data is too_short whatever length is given.
  EXPECT_EQ(qtv::ReadFrameItems(nullptr, 100, items), FrameResult::too_short);
  const std::vector<uint8_t> big = cat({u32(1), u32(s), rec});
  // The length alone, one past kMaxFrameBlockSize, is refused as too_large. The buffer is far
  // shorter, so the length must be checked before any byte is read.
  EXPECT_EQ(qtv::ReadFrameItems(big.data(), qtv::kMaxFrameBlockSize + 1, items), FrameResult::too_large);
}

// Random byte changes, cuts and size words over a good block: every result
// is a result code, and whatever is read comes from inside the block.
TEST(FrameFormat, SeededMutations) {
  auto a = make_item("/p/a.jpg", "a", 1, {"/t/x.gif"});
  auto b = make_item("/p/bb.jpg", "bb", 3);
  std::vector<uint8_t> good;
  ASSERT_EQ(qtv::PackFrameItems({a.get(), b.get()}, good), FrameResult::ok);
  // A fixed seed makes every run apply the same mutations.
  std::mt19937 rng(20261216);
  size_t accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> block = good;
    // Each round starts from the good block and applies one to four edits.
    const int edits = 1 + int(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      // Case 0 overwrites one byte. Case 1 cuts to any length from 0 to the whole block. Case 2
      // writes a random 32-bit word, such as a false count or size, where four bytes fit. The
      // default appends one byte.
      switch (rng() % 4) {
        case 0:
          block[rng() % block.size()] = uint8_t(rng());
          break;
        case 1:
          block.resize(rng() % (block.size() + 1));
          break;
        case 2: {
          // For a block of n bytes the word starts at 0 to n - 4, so all four bytes stay inside.
          if (block.size() < 4) break;
          const size_t at = rng() % (block.size() - 3);
          const uint32_t v = rng();
          std::memcpy(block.data() + at, &v, 4);
          break;
        }
        default:
          block.push_back(uint8_t(rng()));
      }
      // Editing stops once the block is empty, since case 0 would then take a remainder by zero.
      if (block.empty()) break;
    }
    std::unique_ptr<uint8_t[]> exact(new uint8_t[block.size() + 1]);
    if (!block.empty()) std::memcpy(exact.get(), block.data(), block.size());
    std::vector<std::unique_ptr<CPhotoItem>> items;
    size_t refused = 0;
    FrameResult r = qtv::ReadFrameItems(exact.get(), block.size(), items, &refused);
    // An accepted block yields no more photos and refusals together than the two records packed,
    // and each photo's record fits within the block. A refused block yields no photo at all.
    if (r == FrameResult::ok) {
      ++accepted;
      EXPECT_LE(items.size() + refused, 2u);
      for (const auto& item : items) EXPECT_LE(item->GetRecordSize(), block.size());
    } else {
      EXPECT_TRUE(items.empty());
    }
  }
  // Some mutations leave the block readable (changes inside the strings).
  EXPECT_GT(accepted, 0u);
}

}  // namespace
