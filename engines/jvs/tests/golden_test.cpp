// Golden files freeze the stamp format: the keys, tag, seeds and generator
// constants, the record layout and the binding hash. Every stamped image
// and key record ever written must stay removable, so these files never
// change. golden/: original.jpg (cjpeg -quality 80 -sample 2x2), stamp.bmp
// (7x5, 1 bit), stamped.jpg and record.dat (colour 2, density 3, zoom 1,
// centre).
#include "jvs.h"
#include "test_util.h"

#include <gtest/gtest.h>

namespace {

using jt::bytes;

TEST(Golden, RemovalRestoresTheOriginalByteForByte)
{
    jt::scratch dir("golden-remove");
    std::string out = dir / "restored.jpg";
    jvs_remove_args a{"golden/stamped.jpg", out.c_str(), "golden/record.dat", nullptr};
    ASSERT_EQ(jvs_remove_file(a), 0);
    EXPECT_EQ(jt::read_file(out), jt::read_file("golden/original.jpg"));

    bytes rec = jt::read_file("golden/record.dat"), img = jt::read_file("golden/stamped.jpg");
    jvs_buffer mem{};
    ASSERT_EQ(jvs_remove_mem(rec.data(), rec.size(), img.data(), img.size(), &mem, nullptr), 0);
    EXPECT_EQ(bytes(mem.bytes, mem.bytes + mem.len), jt::read_file("golden/original.jpg"));
    jvs_free_buffer(&mem);

    EXPECT_EQ(jvs_dat_matches("golden/stamped.jpg", "golden/record.dat", nullptr), 0);
    EXPECT_EQ(jvs_dat_matches("golden/original.jpg", "golden/record.dat", nullptr), 1);
    jvs_dat dat;
    ASSERT_EQ(jvs_read_dat("golden/record.dat", &dat, nullptr), 0);
    EXPECT_STREQ(dat.name, "original.jpg");
    EXPECT_EQ(dat.header.colour, 2u);
    EXPECT_EQ(dat.stamp.w, 7u);
    EXPECT_EQ(dat.stamp.h, 5u);
    jvs_free_dat(&dat);
}

TEST(Golden, StampingTheOriginalReproducesStampAndRecord)
{
    jt::scratch dir("golden-stamp");
    std::string jpg = dir / "original.jpg", dat = dir / "record.dat";
    jt::write_file(jpg, jt::read_file("golden/original.jpg"));
    jvs_stamp_args a{jpg.c_str(), jpg.c_str(), dat.c_str(), "golden/stamp.bmp", 0, 3, 3, 2, 1, nullptr};
    ASSERT_EQ(jvs_stamp_file(a), 0);
    EXPECT_EQ(jt::read_file(jpg), jt::read_file("golden/stamped.jpg"));
    EXPECT_EQ(jt::read_file(dat), jt::read_file("golden/record.dat"));
}

} // namespace
