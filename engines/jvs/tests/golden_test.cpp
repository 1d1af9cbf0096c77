// Golden files freeze the stamp format: the keys, tag, seeds and generator
// constants, the record layout and the binding hash. Every stamped image
// and key record ever written must stay removable, so these files never
// change. golden/: original.jpg (cjpeg -quality 80 -sample 2x2), stamp.bmp
// (7x5, 1 bit), stamped.jpg and record.dat (colour 2, density 3, zoom 1,
// centre).
#include "jvs.h"
#include "jvs_test_util.h"

#include "file_io.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

namespace {

using jt::bytes;

// The frozen files, in this folder of the sources.
struct golden_files {
  std::string original = suite_test::source_path("golden/original.jpg");
  std::string stamped = suite_test::source_path("golden/stamped.jpg");
  std::string record = suite_test::source_path("golden/record.dat");
  std::string stamp = suite_test::source_path("golden/stamp.bmp");
};

TEST(Golden, RemovalRestoresTheOriginalByteForByte) {
  const golden_files g;
  suite_test::ScratchDir dir("golden-remove");
  std::string out = dir / "restored.jpg";
  jvs_remove_args a{g.stamped.c_str(), out.c_str(), g.record.c_str(), nullptr};
  ASSERT_EQ(jvs_remove_file(a), 0);
  EXPECT_EQ(suite_test::read_file(out), suite_test::read_file(g.original));

  bytes rec = suite_test::read_file(g.record), img = suite_test::read_file(g.stamped);
  jvs_buffer mem{};
  ASSERT_EQ(jvs_remove_mem(rec.data(), rec.size(), img.data(), img.size(), &mem, nullptr), 0);
  EXPECT_EQ(bytes(mem.bytes, mem.bytes + mem.len), suite_test::read_file(g.original));
  jvs_free_buffer(&mem);

  EXPECT_EQ(jvs_dat_matches(g.stamped.c_str(), g.record.c_str(), nullptr), 0);
  EXPECT_EQ(jvs_dat_matches(g.original.c_str(), g.record.c_str(), nullptr), 1);
  jvs_dat dat;
  ASSERT_EQ(jvs_read_dat(g.record.c_str(), &dat, nullptr), 0);
  EXPECT_STREQ(dat.name, "original.jpg");
  EXPECT_EQ(dat.header.colour, 2u);
  EXPECT_EQ(dat.stamp.w, 7u);
  EXPECT_EQ(dat.stamp.h, 5u);
  jvs_free_dat(&dat);
}

TEST(Golden, StampingTheOriginalReproducesStampAndRecord) {
  const golden_files g;
  suite_test::ScratchDir dir("golden-stamp");
  std::string jpg = dir / "original.jpg", dat = dir / "record.dat";
  suite_test::write_file(jpg, suite_test::read_file(g.original));
  jvs_stamp_args a{jpg.c_str(), jpg.c_str(), dat.c_str(), g.stamp.c_str(), 0, 3, 3, 2, 1, nullptr};
  ASSERT_EQ(jvs_stamp_file(a), 0);
  EXPECT_EQ(suite_test::read_file(jpg), suite_test::read_file(g.stamped));
  EXPECT_EQ(suite_test::read_file(dat), suite_test::read_file(g.record));
}

}  // namespace
