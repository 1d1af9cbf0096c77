// MIF container reader: layout, damage, buffer growth, PNG decoding.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dimagefile.h"
#include "mif.h"

namespace {

// Writes x most significant byte first, matching the container's big-endian integers.
void be32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 3; i >= 0; --i) v.push_back(uint8_t(x >> (8 * i)));
}

// Encodes a w x h picture as PNG through a temporary file; the stream's length is the file
// position after writing. Green is random noise so the compressed stream stays large; 3000 x 2
// comes out above 1024 bytes, which forces the reader through several block reads.
std::vector<uint8_t> png_bytes(int w, int h, uint8_t shade) {
  dDirectImage img;
  img.set_dimension(w, h, 0);
  std::mt19937 rng(shade);  // noise, so that large pictures stay large
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.at(x, y) = ARGB{shade, uint8_t(rng()), uint8_t(y), 255};
  dPNGImageFile f;
  f.set_image(&img, true);
  std::FILE* t = std::tmpfile();
  f.write(t);
  std::vector<uint8_t> out(size_t(std::ftell(t)));
  std::rewind(t);
  EXPECT_EQ(std::fread(out.data(), 1, out.size(), t), out.size());
  std::fclose(t);
  return out;
}

struct Chunk {
  std::string type;
  std::vector<uint8_t> data;
  // Lets a case write a length that disagrees with the data, to build damaged files.
  int64_t claimed = -1;  // length written, when not the data's
};

// Builds signature, header data, then each chunk as length, type and data; header_data fills bytes
// 16 to 19.
std::vector<uint8_t> container(const std::vector<Chunk>& chunks, uint32_t header_data = 0) {
  std::vector<uint8_t> f(mif_signature, mif_signature + 16);
  be32(f, header_data);
  for (const Chunk& c : chunks) {
    be32(f, c.claimed >= 0 ? uint32_t(c.claimed) : uint32_t(c.data.size()));
    f.insert(f.end(), c.type.begin(), c.type.end());
    f.insert(f.end(), c.data.begin(), c.data.end());
  }
  return f;
}

std::FILE* open_bytes(const std::vector<uint8_t>& b) {
  std::FILE* f = std::tmpfile();
  std::fwrite(b.data(), 1, b.size(), f);
  std::rewind(f);
  return f;
}

// Runs the reader on the bytes through a temporary file.
bool read(const std::vector<uint8_t>& file, int index, vBuffer& buf) {
  std::FILE* f = open_bytes(file);
  bool ok = read_mif_image(buf, f, index);
  std::fclose(f);
  return ok;
}

}  // namespace

TEST(Mif, ReadsEachImageAndDecodes) {
  std::vector<uint8_t> a = png_bytes(7, 5, 10), b = png_bytes(3000, 2, 200);  // b over 1024 bytes
  ASSERT_GT(b.size(), 1024u);
  // Non-zero header data shows that only the signature's first 16 bytes are checked.
  std::vector<uint8_t> file = container({{"IPNG", a}, {"IPNG", b}, {"MEND", {}}}, 0x12345678);
  for (int k = 0; k < 2; ++k) {
    vBuffer buf{};
    ASSERT_TRUE(read(file, k, buf)) << k;
    const std::vector<uint8_t>& want = k ? b : a;
    ASSERT_EQ(buf.size, int(want.size()));
    EXPECT_EQ(std::memcmp(buf.data, want.data(), want.size()), 0);
    dPNGImageFile png;
    ASSERT_GT(png.read(buf.data, size_t(buf.size)), 0);
    EXPECT_EQ(png.image->width, k ? 3000 : 7);
    membuf_release(buf);
    EXPECT_EQ(buf.data, nullptr);
    EXPECT_EQ(buf.capacity, 0);
  }
  vBuffer buf{};
  EXPECT_FALSE(read(file, 2, buf));  // image 2 would be the MEND chunk
  EXPECT_FALSE(read(file, 3, buf));  // stops at MEND while skipping
  buf.clear();
}

TEST(Mif, RefusesDamage) {
  std::vector<uint8_t> a = png_bytes(4, 4, 1);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    int index;
  } cases[] = {
      {"first chunk MEND", container({{"MEND", {}}, {"IPNG", a}}), 1},
      {"IPNG runs past the end", container({{"IPNG", a, int64_t(a.size()) + 1}}), 0},
      {"skip runs past the end", container({{"IPNG", a, 0xFFFFFFF0}, {"IPNG", a}}), 1},
      {"type not letters", container({{"IP4G", a}, {"IPNG", a}}), 1},
      {"wanted chunk not IPNG", container({{"IHDR", a}}), 0},
      {"header cut short", std::vector<uint8_t>(mif_signature, mif_signature + 18), 0},
      {"chunk header cut short", container({{"IPNG", a}}), 1},
  };
  for (const Case& c : cases) {
    vBuffer buf{};
    EXPECT_FALSE(read(c.file, c.index, buf)) << c.name;
    // Nothing beyond the file's size was ever asked for.
    EXPECT_LE(buf.capacity, int(c.file.size()) + 4096) << c.name;
    buf.clear();
  }
  // Only the first 16 bytes are the signature: other header data is fine.
  std::vector<uint8_t> other = container({{"IPNG", a}});
  other[16] = 0xAB;
  vBuffer buf{};
  EXPECT_TRUE(read(other, 0, buf));
  buf.clear();
  other[3] = 'X';
  std::FILE* f = open_bytes(other);
  EXPECT_FALSE(is_mif_file(f));
  std::fclose(f);
}

TEST(Mif, BufferGrowth) {
  vBuffer buf{};
  std::vector<uint8_t> bytes(4095, 7);
  EXPECT_EQ(buf.append(bytes.data(), 4095), 4095);
  // 4095 bytes round up to (4095 + 4095) / 4096 * 4096 = 4096.
  EXPECT_EQ(buf.capacity, 4096);
  // The copy shares buf's data pointer. After buf.clear frees it, two is given its own 4096-byte
  // block before use.
  vBuffer two = buf;  // the same state, grown by two instead of one
  EXPECT_EQ(buf.append(bytes.data(), 1), 1);
  EXPECT_EQ(buf.capacity, 4096);
  EXPECT_EQ(buf.size, 4096);
  buf.clear();
  two.data = static_cast<uint8_t*>(std::malloc(4096));
  two.position = two.size = 4095;
  EXPECT_EQ(two.append(bytes.data(), 2), 2);
  // From position 4095, adding 2 ends at 4097, which needs the next multiple, 8192.
  EXPECT_EQ(two.capacity, 8192);
  EXPECT_EQ(two.position, 4097);
  // Appending after moving the position back overwrites and cuts the size.
  two.position = 10;
  EXPECT_EQ(two.append(bytes.data(), 5), 5);
  EXPECT_EQ(two.size, 15);
  // A zero length is refused and returns 0.
  EXPECT_EQ(two.append(bytes.data(), 0), 0);
  two.clear();
  EXPECT_EQ(two.size, 0);
  EXPECT_EQ(two.position, 0);
}

// Makes 3000 copies of a valid file with one to four random edits each. Half the edits land in
// bytes 16 to 55, the header and first chunk header, and one in six truncates the file. Any
// accepted read must give no more bytes than the file holds. PNG decoding is capped at 1 << 20
// pixels, and at least one mutant must still decode.
TEST(Mif, Mutants) {
  std::vector<uint8_t> seed =
      container({{"IPNG", png_bytes(5, 5, 3)}, {"IPNG", png_bytes(6, 2, 9)}, {"MEND", {}}});
  std::mt19937 rng(77);
  int decoded = 0;
  for (int i = 0; i < 3000; ++i) {
    std::vector<uint8_t> b = seed;
    int edits = 1 + int(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      size_t at = (rng() % 2) ? 16 + rng() % 40 : rng() % b.size();
      // Truncation can leave the file shorter than the chosen offset, so the offset is clamped to
      // the last byte.
      if (at >= b.size()) at = b.size() - 1;
      if (rng() % 6 == 0)
        b.resize(at + 1);
      else
        b[at] = uint8_t(rng() % 3 == 0 ? 0xFF : rng());
    }
    vBuffer buf{};
    if (read(b, int(rng() % 3), buf)) {
      ASSERT_LE(buf.size, int(b.size()));
      dPNGImageFile png;
      png.set_max_pixels(1 << 20);
      decoded += png.read(buf.data, size_t(buf.size)) > 0;
    }
    buf.clear();
  }
  EXPECT_GT(decoded, 0);
}
