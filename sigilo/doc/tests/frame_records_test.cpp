// The private clipboard format's reader: good and malformed blocks, and a
// fixed-seed mutation run.
#include "frame_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using sigilo::FrameBlock;
using sigilo::FrameRecord;
using sigilo::ParseFrameBlock;

namespace {

// Encodes v as four little-endian bytes. The cast to uint32_t makes negative values come out as
// two's complement, so I32(-1) is FF FF FF FF and I32(2) is 02 00 00 00.
std::string I32(int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i)
    s[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return s;
}

// The body layout is path, NUL, title, NUL, a rotation word, an extra-count word, then each extra
// string followed by NUL. For example, Body("/p/a.jpg", "a", 0, {}) is 9 + 2 + 4 + 4 = 19 bytes.
std::string Body(const std::string& path, const std::string& title, int32_t rotation,
                 const std::vector<std::string>& extra, int32_t count = -1) {
  // A count of 0 or more overrides extra.size(), so a test can declare more extras than the body
  // holds.
  std::string b = path + '\0' + title + '\0' + I32(rotation) + I32(count < 0 ? int32_t(extra.size()) : count);
  for (const auto& e : extra) b += e + '\0';
  return b;
}

// Puts a length word before the body. A size of 0 or more replaces the true length, so a test can
// make a record claim more or fewer bytes than it has.
std::string Sized(const std::string& body, int32_t size = -1) {
  return I32(size < 0 ? int32_t(body.size()) : size) + body;
}

// "path|title|rotation|extras" for each record.
std::vector<std::string> Summary(const FrameBlock& b) {
  std::vector<std::string> out;
  for (const FrameRecord& r : b.records) {
    std::string s = r.path + "|" + r.title + "|" + std::to_string(r.rotation) + "|";
    for (const auto& e : r.extra) s += e + ",";
    out.push_back(s);
  }
  return out;
}

}  // namespace

// A bad body whose size word is still usable counts in skipped, and parsing carries on at the next
// size word. A size or count that cannot be followed sets stopped and ends the walk.
TEST(FrameRecords, GoodAndMalformedBlocks) {
  const std::string a = Body("/p/a.jpg", "a", 0, {});
  const std::string b = Body("/p/写真.png", "写真", 3, {"x", "yz"});
  // Each row gives a raw block and the summaries, skip count and stop flag that parsing it must
  // give. For example, "negative extra count" keeps the first 15 bytes of a body (path 9, title 2,
  // rotation 4) and then adds I32(-2) as the count.
  struct Row {
    const char* what;
    std::string block;
    std::vector<std::string> records;
    int skipped;
    bool stopped;
  } rows[] = {
      {"two records", I32(2) + Sized(a) + Sized(b), {"/p/a.jpg|a|0|", "/p/写真.png|写真|3|x,yz,"}, 0, false},
      {"count 0", I32(0) + Sized(a), {}, 0, false},
      {"negative count", I32(-3) + Sized(a), {}, 0, false},
      {"shorter than a count", std::string("\x01\x00", 2), {}, 0, false},
      {"empty", "", {}, 0, false},
      {"body padded past its fields",
       I32(2) + Sized(a + "pad") + Sized(b),
       {"/p/a.jpg|a|0|", "/p/写真.png|写真|3|x,yz,"},
       0,
       false},
      {"count above the records present", I32(5) + Sized(a), {"/p/a.jpg|a|0|"}, 0, true},
      {"size past the block",
       I32(2) + Sized(a) + Sized(b, int32_t(b.size()) + 1),
       {"/p/a.jpg|a|0|"},
       0,
       true},
      {"negative size", I32(2) + I32(-32768) + a + Sized(b), {}, 0, true},
      {"size word cut off", I32(2) + Sized(a) + "\x05\x00", {"/p/a.jpg|a|0|"}, 0, true},
      {"rotation 4", I32(2) + Sized(Body("/p/r.jpg", "r", 4, {})) + Sized(a), {"/p/a.jpg|a|0|"}, 1, false},
      {"rotation -1", I32(1) + Sized(Body("/p/r.jpg", "r", -1, {})), {}, 1, false},
      {"path without NUL", I32(2) + Sized("/p/no-nul") + Sized(a), {"/p/a.jpg|a|0|"}, 1, false},
      {"title runs past the body",
       I32(2) + Sized(std::string("/p/t.jpg\0tit", 12)) + Sized(a),
       {"/p/a.jpg|a|0|"},
       1,
       false},
      {"no room for rotation and count",
       I32(1) + Sized(std::string("/p\0t\0\x01\x00\x00\x00", 9)),
       {},
       1,
       false},
      {"negative extra count",
       I32(1) + Sized(Body("/p/n.jpg", "n", 0, {}).substr(0, 15) + I32(-2)),
       {},
       1,
       false},
      {"extra count above the body",
       I32(2) + Sized(Body("/p/k.jpg", "k", 1, {"e"}, 0x7FFFFFFF)) + Sized(b),
       {"/p/写真.png|写真|3|x,yz,"},
       1,
       false},
      {"last extra string without NUL",
       I32(1) + Sized(Body("/p/k.jpg", "k", 1, {"e"}, 2) + "tail"),
       {},
       1,
       false},
      {"body cut inside a record the next size covers",
       I32(2) + Sized(a.substr(0, a.size() - 2)) + Sized(b),
       {"/p/写真.png|写真|3|x,yz,"},
       1,
       false},
      {"empty path and title", I32(1) + Sized(Body("", "", 2, {""})), {"||2|,"}, 0, false},
      {"4096 extra strings",
       I32(1) + Sized(Body("/p/m.jpg", "m", 0, std::vector<std::string>(4096, ""))),
       {"/p/m.jpg|m|0|" + std::string(4096, ',')},
       0,
       false},
      {"4097 extra strings",
       I32(2) + Sized(Body("/p/m.jpg", "m", 0, std::vector<std::string>(4097, ""))) + Sized(a),
       {"/p/a.jpg|a|0|"},
       1,
       false},
  };
  // SCOPED_TRACE tags any failure with the row's name, so the loop can run every row and still
  // show which one failed.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    FrameBlock block = ParseFrameBlock(r.block);
    EXPECT_EQ(Summary(block), r.records);
    EXPECT_EQ(block.skipped, r.skipped);
    EXPECT_EQ(block.stopped, r.stopped);
  }
}

TEST(FrameRecords, ReaderWalksOneRecordAtATime) {
  // The count word declares 4 records. The second body, "bad", has no NUL-terminated path, and the
  // fourth size word is I32(-1).
  const std::string block = I32(4) + Sized(Body("/p/1.jpg", "1", 0, {})) + Sized("bad") +
                            Sized(Body("/p/2.jpg", "2", 1, {})) + I32(-1);
  sigilo::FrameBlockReader reader(reinterpret_cast<const uint8_t*>(block.data()), block.size());
  FrameRecord r;
  // Each successful next overwrites r with the following good record and quietly passes over bad
  // ones. That is why the second call already returns /p/2.jpg.
  ASSERT_TRUE(reader.next(r));
  EXPECT_EQ(r.path, "/p/1.jpg");
  ASSERT_TRUE(reader.next(r));
  EXPECT_EQ(r.path, "/p/2.jpg");
  // The "bad" record was passed over on the way to /p/2.jpg, so skipped is already 1 before the
  // walk ends.
  EXPECT_EQ(reader.skipped(), 1);
  EXPECT_FALSE(reader.stopped());
  EXPECT_FALSE(reader.next(r));
  EXPECT_TRUE(reader.stopped());  // the fourth size is below 0
  // Once stopped, further next calls keep returning false.
  EXPECT_FALSE(reader.next(r));
  // declared reports the block's count word, not the number of records read.
  EXPECT_EQ(reader.declared(), 4);
}

TEST(FrameRecords, NothingIsReadPastTheBlock) {
  // The block lies at the very end of a heap buffer: a read past it is a
  // read past the allocation, which ASan reports.
  const std::string a = Body("/p/a.jpg", "a", 0, {"x"});
  // a is 19 + 2 = 21 bytes, so full is 4 + 4 + 21 = 29 bytes. cut runs from 0 to 29, and only the
  // whole block gives a record.
  const std::string full = I32(1) + Sized(a);
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    SCOPED_TRACE(cut);
    // The prefix gets its own exactly sized allocation, so any read past cut goes past the end of
    // the heap block.
    std::vector<uint8_t> exact(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
    FrameBlock block = ParseFrameBlock(exact.data(), exact.size());
    EXPECT_EQ(block.records.size(), cut == full.size() ? 1u : 0u);
  }
}

TEST(FrameRecords, MutationRunWithAFixedSeed) {
  const std::string seed_block = I32(3) + Sized(Body("/p/a.jpg", "a", 0, {})) +
                                 Sized(Body("/p/写真.png", "写真", 3, {"x", "yz"})) +
                                 Sized(Body("/q/b.bmp", "b", 1, {"1", "2", "3"}));
  // The fixed seed makes every run apply the same 4000 rounds of edits.
  std::mt19937 rng(20240611);
  size_t records = 0, bytes = 0;
  for (int round = 0; round < 4000; ++round) {
    std::vector<uint8_t> data(seed_block.begin(), seed_block.end());
    // Each round applies between 1 and 6 edits.
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; ++e) {
      switch (rng() % 4) {
        case 0:
          data[rng() % data.size()] = static_cast<uint8_t>(rng());
          break;
        case 1:  // a size or count field set to an extreme
          if (data.size() >= 4) {
            // Picks a 4-byte window starting at a multiple of 4 below size / 4 * 4, so at + 3
            // always stays inside data. The windows line up with the buffer start, not necessarily
            // with a field.
            const size_t at = (rng() % (data.size() / 4)) * 4;
            const uint32_t v = (rng() % 2) ? 0x7FFFFFFFu : 0x80000000u;
            for (int i = 0; i < 4; ++i)
              data[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
          }
          break;
        case 2:
          // Can shrink data to nothing. The break below then stops the edits, because case 0 takes
          // rng() modulo data.size().
          data.resize(rng() % (data.size() + 1));
          break;
        default:
          data.insert(data.begin() + static_cast<std::ptrdiff_t>(rng() % (data.size() + 1)),
                      static_cast<uint8_t>(rng()));
          break;
      }
      if (data.empty()) break;
    }
    std::vector<uint8_t> exact(data);  // exactly sized, so ASan sees overreads
    FrameBlock block = ParseFrameBlock(exact.data(), exact.size());
    // The smallest record (empty path and title, no extras) takes 4 size bytes plus 10 body bytes,
    // which is 14. So a block cannot yield more than size / 14 + 1 records.
    ASSERT_LE(block.records.size(), exact.size() / 14 + 1);
    for (const FrameRecord& r : block.records) {
      ++records;
      // Bodies with rotation outside 0..3 are skipped, as the "rotation 4" and "rotation -1" rows
      // show, so no returned record may carry one.
      ASSERT_GE(r.rotation, 0);
      ASSERT_LE(r.rotation, 3);
      bytes += r.path.size() + r.title.size();
      for (const auto& s : r.extra) bytes += s.size();
      // Each string needs at least its NUL byte inside the input, so the string lengths plus the
      // extras count cannot exceed the block size.
      ASSERT_LE(r.path.size() + r.title.size() + r.extra.size(), exact.size());
    }
  }
  // Fails if the mutations wreck every record, which would leave the run checking nothing.
  EXPECT_GT(records, 0u);  // the mutations leave good records often enough to matter
  EXPECT_GT(bytes, 0u);
}
