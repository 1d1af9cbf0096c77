// Mutation runs over the two text readers of the wizard cores: stamp
// templates and (sealed) label files. Fixed seeds, a bounded number of
// inputs; every result must be a result code and every value read must
// keep its range.
#include <gtest/gtest.h>

#include <unistd.h>

#include <random>

#include "rwm.h"
#include "rwm_profile.h"
#include "vwm_profile.h"
#include "wizard_test_util.h"

using sigilo::CRWMProfile;
using sigilo::CVWMProfile;
using sigilo::LabelFields;

namespace {

// Flips, deletes, inserts line ends and digits, or cuts the text.
std::string mutate(std::string s, std::mt19937& rng) {
  static const char kPieces[] = "\r\n\x1A =0123456789;";
  int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits && !s.empty(); ++e) {
    size_t at = rng() % s.size();
    switch (rng() % 5) {
      case 0:
        s[at] = static_cast<char>(rng());
        break;
      case 1:
        s.erase(at, 1 + rng() % 8);
        break;
      case 2:
        s.insert(at, 1, kPieces[rng() % (sizeof kPieces - 1)]);
        break;
      case 3:
        s.resize(at);
        break;
      case 4:
        s.insert(at, std::string(1 + rng() % 12, '9'));
        break;
    }
  }
  return s;
}

}  // namespace

TEST(WizardMutation, TemplatesReadWithinRanges) {
  wiztest::Sandbox box;
  CVWMProfile writer(box.profile, box.places);
  writer.m_color = 3;
  writer.m_position = 5;
  writer.m_stampFile = "/p/記号/スマイル１.bmp";
  std::string path = box.path("t.qzt");
  ASSERT_EQ(writer.WriteTemplate(path), 0);
  const std::string text = wiztest::to_string(suite_test::read_file(path));
  std::mt19937 rng(20240311);
  int complete = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string m = mutate(text, rng);
    unlink(path.c_str());  // a new file: truncating one in place waits for the disk
    suite_test::write_file(path, wiztest::to_bytes(m));
    CVWMProfile p(box.profile, box.places);
    int r = p.ReadTemplate(path);
    ASSERT_TRUE(r == 0 || r == 1);
    complete += r == 0;
    ASSERT_TRUE(p.m_color >= 0 && p.m_color < sigilo::kColorCount) << m;
    ASSERT_TRUE(p.m_size >= 0 && p.m_size < sigilo::kSizeCount) << m;
    ASSERT_TRUE(p.m_density >= 0 && p.m_density < sigilo::kDensityCount) << m;
    ASSERT_TRUE(p.m_position >= 0 && p.m_position < sigilo::kPositionCount) << m;
    ASSERT_TRUE(p.m_negative == 0 || p.m_negative == 1) << m;
    // A path comes from one line of the file: no line end inside it.
    ASSERT_EQ(p.m_stampFile.find_first_of("\r\n\x1A"), std::string::npos) << m;
  }
  EXPECT_GT(complete, 0);  // some mutations keep the template whole
}

TEST(WizardMutation, SealedLabelFilesReadWithinTheirCuts) {
  wiztest::Sandbox box;
  box.identity.has_identity = true;
  box.identity.identity.fill(0x42);
  CRWMProfile s(box.profile, box.identity, box.places);
  LabelFields f;
  f.number = "65534";
  f.date = "2024/12/31";
  f.name = std::string(25, 'n') + "名前ﾅﾏｴ";
  f.comment = std::string(70, 'c') + "コメント";
  std::string path = s.LabelPath("m");
  ASSERT_EQ(s.WriteLabelFile(path, f), 1);
  const std::string text = wiztest::to_string(suite_test::read_file(path));
  ASSERT_TRUE(s.LoadOwnerKey());
  std::mt19937 rng(77);
  int valid = 0;
  for (int i = 0; i < 2000; ++i) {
    std::string m = mutate(text, rng);
    // Sealed again, so the reader parses what the mutation left.
    unlink(path.c_str());
    suite_test::write_file(path, wiztest::to_bytes(m), 0600);
    platform::CheckValue check{};
    rwm_keyed_mac(reinterpret_cast<const uint8_t*>(m.data()), m.size(), s.m_ownerKey, check.data());
    ASSERT_TRUE(s.SetCheckValue("m", check));
    LabelFields r;
    int result = s.ReadLabelFile(path, r);
    ASSERT_TRUE(result == 0 || result == 1);
    if (result == 0) continue;
    ++valid;
    // Cuts count CP932 bytes; UTF-8 holds at most 3 bytes for 2 of them.
    ASSERT_LE(r.number.size(), 7u * 3 / 2) << m;
    ASSERT_LE(r.date.size(), 10u * 3 / 2) << m;
    for (const std::string* t : {&r.name, &r.address, &r.tel, &r.url, &r.mail})
      ASSERT_LE(t->size(), 75u) << m;
    ASSERT_LE(r.comment.size(), 120u) << m;
    ASSERT_FALSE(r.number.empty());
    ASSERT_FALSE(r.date.empty());
  }
  EXPECT_GT(valid, 0);
}
