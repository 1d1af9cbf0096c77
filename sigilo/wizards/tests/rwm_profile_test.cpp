// Tests of the label store: label file bytes and refusals, validity,
// identity and owner key against an outside SHA-1, embedding and
// extracting with the real engine, label numbers and the status texts.
#include "rwm_profile.h"
#include "rwm_texts.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "cp932.h"
#include "image_fixtures.h"
#include "memory_identity_store.h"
#include "rwm.h"
#include "wizard_test_util.h"

using sigilo::CRWMProfile;
using sigilo::LabelFields;
using wiztest::Bytes;
using wiztest::Sandbox;

namespace {

// Fixed identity bytes, so owner keys and check values come out the same on every run and can be
// recomputed by `keyed`.
constexpr platform::Identity kIdentity = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                                          0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

// The eight digest bytes the keyed values take, XORed with `key`, from
// OpenSSL's SHA-1.
std::array<uint8_t, 8> keyed(const std::string& data, const uint8_t* key) {
  // Computes SHA-1 of `data`, takes the eight digest bytes at positions 7, 11, 6, 10, 5, 9, 4, 8
  // in that order, and XORs each with key[i]. The key must hold at least eight bytes. The owner
  // key is `keyed(identity, identity)`, and a check value is `keyed(file bytes, owner key)`.
  uint8_t d[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), d);
  const int pick[8] = {7, 11, 6, 10, 5, 9, 4, 8};
  std::array<uint8_t, 8> out{};
  for (int i = 0; i < 8; ++i) out[i] = d[pick[i]] ^ key[i];
  return out;
}

// Returns permission bits including setuid, setgid and sticky. Returns 0 when stat fails, so a
// missing path reads as mode 0.
mode_t mode_of(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

LabelFields label(const std::string& number, const std::string& name = "") {
  LabelFields f;
  f.number = number;
  f.date = "2024/03/05";
  f.name = name;
  return f;
}

// Every store() call builds a fresh CRWMProfile over the same profile and identity. A test can
// therefore reload state as a new instance would see it.
struct LabelBox : Sandbox {
  LabelBox() {
    identity.has_identity = true;
    identity.identity = kIdentity;
  }
  CRWMProfile store() { return CRWMProfile(profile, identity, places); }
  // Writes a label file by hand and seals it under the owner key.
  void seal(const std::string& title, const std::string& text) {
    CRWMProfile s = store();
    ASSERT_TRUE(s.LoadOwnerKey());
    std::string folder = s.LabelFolder();
    std::filesystem::create_directories(folder);
    suite_test::write_file(s.LabelPath(title), wiztest::to_bytes(text), 0600);
    std::array<uint8_t, 8> mac = keyed(text, s.m_ownerKey);
    ASSERT_TRUE(s.SetCheckValue(title, platform::CheckValue(mac)));
  }
};

// A textured 24-bit BMP of w x h, written by ImageMagick from a PPM.
void write_bmp24(const std::string& path, int w, int h, uint32_t seed) {
  std::vector<uint8_t> rgb = stubtest::textured_rgb(w, h, seed);
  std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  ppm.append(rgb.begin(), rgb.end());
  suite_test::write_file(path + ".ppm", wiztest::to_bytes(ppm));
  ASSERT_EQ(system(("convert '" + path + ".ppm' -type TrueColor BMP3:'" + path + "'").c_str()), 0);
  unlink((path + ".ppm").c_str());
}

}  // namespace

// ---- Label files ---------------------------------------------------------------

TEST(LabelFile, WrittenBytesOwnerKeyAndCheckValue) {
  LabelBox box;
  CRWMProfile s = box.store();
  LabelFields f = label("12", "山田 太郎");
  f.mail = "taro@example.jp";
  f.comment = "ｺﾒﾝﾄ";
  std::string path = s.LabelPath("見本");
  ASSERT_EQ(s.WriteLabelFile(path, f), 1);

  // Expected bytes: a comment header holding the path in CP932, then type 2 and all eight keys as
  // "KEY = value \r\n". Each value has a trailing blank, and empty fields are still written.
  std::string expect = ";\r\n; --- " + platform::utf8_to_cp932(path).value() +
                       " (Tovra Umbrel(R) Robust WaterMark Template) ---\r\n;\r\n"
                       "QZWMTYPE = 2 \r\nRWMHDATA = 12 \r\nRWMHDATE = 2024/03/05 \r\n"
                       "RWMHNAME = " +
                       platform::utf8_to_cp932("山田 太郎").value() +
                       " \r\n"
                       "RWMHADDR =  \r\nRWMHTELN =  \r\nRWMHURLP =  \r\nRWMHMAIL = taro@example.jp \r\n"
                       "RWMHCOMM = " +
                       platform::utf8_to_cp932("ｺﾒﾝﾄ").value() + " \r\n";
  std::string written = wiztest::to_string(suite_test::read_file(path));
  EXPECT_EQ(written, expect);
  // Checks the name's raw bytes in the file, confirming it is stored as CP932 and not as UTF-8.
  EXPECT_NE(written.find("RWMHNAME = \x8E\x52\x93\x63 \x91\xBE\x98\x59 \r\n"), std::string::npos);

  // iconv reads the name back.
  std::string converted = box.path("utf8.txt");
  // An outside converter reads the file back as CP932, cross-checking the encoding independently
  // of the code under test.
  ASSERT_EQ(system(("iconv -f CP932 -t UTF-8 '" + path + "' > " + converted).c_str()), 0);
  EXPECT_NE(wiztest::to_string(suite_test::read_file(converted)).find("RWMHNAME = 山田 太郎 \r\n"),
            std::string::npos);

  // Owner key and check value, computed apart.
  std::array<uint8_t, 8> owner = keyed(std::string(kIdentity.begin(), kIdentity.end()), kIdentity.data());
  ASSERT_TRUE(s.LoadOwnerKey());
  EXPECT_EQ(std::to_array(s.m_ownerKey), owner);
  platform::CheckValue check{};
  ASSERT_EQ(s.GetCheckValue("見本", check), 1);
  EXPECT_EQ(check, keyed(written, owner.data()));

  // The label file is private to its owner, and each folder created on the way is 0700.
  EXPECT_EQ(mode_of(path), 0600u);
  for (const char* folder : {"Tovra", "Tovra/Sigilo", "Tovra/Sigilo/RWM"})
    EXPECT_EQ(mode_of(box.places.app_data_folder + folder), 0700u) << folder;

  // Read back: values as written, the writer's trailing blank kept.
  LabelFields r;
  // Read-back values keep the writer's trailing blank. The date loses it because it is cut to 10
  // bytes. An empty value stays empty because the one blank after "=" is skipped.
  ASSERT_EQ(s.ReadLabelFile(path, r), 1);
  EXPECT_EQ(r.number, "12 ");
  EXPECT_EQ(r.date, "2024/03/05");  // cut to 10 bytes
  EXPECT_EQ(r.name, "山田 太郎 ");
  EXPECT_EQ(r.address, "");  // the blank behind "=" is skipped
  EXPECT_EQ(r.mail, "taro@example.jp ");
  EXPECT_EQ(r.comment, "ｺﾒﾝﾄ ");
}

// Byte limits: number 5, date 10, name and the other contact fields 50 CP932 bytes, comment 80.
// CR, LF, 0x1A and NUL are refused, as is text with no CP932 form or invalid UTF-8. A refusal (0)
// leaves neither a file nor a check value.
TEST(LabelFile, RefusedValuesWriteNothing) {
  LabelBox box;
  struct Row {
    const char* name;
    std::function<void(LabelFields&)> change;
    int result;
  } rows[] = {
      {"number of 5 bytes", [](LabelFields& f) { f.number = "65534"; }, 1},
      {"number of 6 bytes", [](LabelFields& f) { f.number = "123456"; }, 0},
      {"date of 11 bytes", [](LabelFields& f) { f.date = "2024/03/055"; }, 0},
      {"name of 25 kanji (50 bytes)",
       [](LabelFields& f) {
         for (int i = 0; i < 25; ++i) f.name += "漢";
       },
       1},
      {"name of 51 bytes", [](LabelFields& f) { f.name = std::string(51, 'n'); }, 0},
      {"half-width kana count one byte",
       [](LabelFields& f) {
         for (int i = 0; i < 50; ++i) f.tel += "ｱ";
       },
       1},
      {"comment of 80 bytes", [](LabelFields& f) { f.comment = std::string(80, 'c'); }, 1},
      {"comment of 81 bytes", [](LabelFields& f) { f.comment = std::string(81, 'c'); }, 0},
      {"CR in a value", [](LabelFields& f) { f.address = "a\rb"; }, 0},
      {"LF in a value", [](LabelFields& f) { f.url = "a\nb"; }, 0},
      {"0x1A in a value",
       [](LabelFields& f) {
         f.mail =
             "a\x1A"
             "b";
       },
       0},
      {"NUL in a value", [](LabelFields& f) { f.name = std::string("a\0b", 3); }, 0},
      {"no CP932 for it", [](LabelFields& f) { f.name = "한국"; }, 0},
      {"not UTF-8", [](LabelFields& f) { f.name = "\xFF\xFE"; }, 0},
  };
  // Every row uses the same LabelBox and title "t". Successful rows delete the label again so the
  // next row starts from an empty folder.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CRWMProfile s = box.store();
    LabelFields f = label("3");
    r.change(f);
    std::string path = s.LabelPath("t");
    EXPECT_EQ(s.WriteLabelFile(path, f), r.result);
    platform::CheckValue check{};
    EXPECT_EQ(suite_test::file_exists(path), r.result == 1);
    EXPECT_EQ(s.GetCheckValue("t", check), r.result);
    if (r.result == 1) {
      LabelFields back;
      EXPECT_EQ(s.ReadLabelFile(path, back), 1);
      EXPECT_TRUE(sigilo::DeleteLabel(s, "t"));
    }
  }
}

// A label file's name is never written or removed through a symbolic
// link, and a title naming another folder touches nothing there.
TEST(LabelFile, LinksAndTitlesOutsideTheFolderAreNeverTouched) {
  // The target file is read-only (0444), so any write through a link or any mode change would show
  // up in the checks below.
  LabelBox box;
  CRWMProfile s = box.store();
  std::filesystem::create_directories(s.LabelFolder());
  const std::string elsewhere = box.path("elsewhere");
  std::filesystem::create_directories(elsewhere);
  ASSERT_TRUE(suite_test::write_file(elsewhere + "/photo.jpg", wiztest::to_bytes("a photograph"), 0444));
  struct Case {
    const char* what;
    const char* link_to;  // in `elsewhere`
  } cases[] = {{"a link to a file elsewhere", "photo.jpg"}, {"a dangling link", "none.qzt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = s.LabelPath("linked");
    // Each case replaces whatever the previous case left at the label path with a fresh symbolic
    // link.
    std::filesystem::remove(path);
    ASSERT_EQ(symlink((elsewhere + "/" + c.link_to).c_str(), path.c_str()), 0);
    // Writing through the link is refused with no check value stored. The link keeps its target,
    // the target file keeps its bytes and mode, and nothing is created at the dangling target.
    EXPECT_EQ(s.WriteLabelFile(path, label("7")), 0);
    platform::CheckValue check{};
    EXPECT_EQ(s.GetCheckValue("linked", check), 0);
    char target[4096] = {};
    ASSERT_GT(readlink(path.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), elsewhere + "/" + c.link_to);
    EXPECT_EQ(suite_test::read_text(elsewhere + "/photo.jpg"), "a photograph");
    EXPECT_EQ(mode_of(elsewhere + "/photo.jpg"), 0444u);
    EXPECT_FALSE(suite_test::file_exists(elsewhere + "/none.qzt"));
  }
  // Deleting the link takes the name away, never the file it names.
  EXPECT_TRUE(sigilo::DeleteLabel(s, "linked"));
  // The link is put back, so the next deletion again meets a link to the read-only file.
  std::filesystem::remove(s.LabelPath("linked"));
  ASSERT_EQ(symlink((elsewhere + "/photo.jpg").c_str(), s.LabelPath("linked").c_str()), 0);
  // Deleting removes the link entry itself, while the file it points to keeps its mode.
  EXPECT_TRUE(sigilo::DeleteLabel(s, "linked"));
  EXPECT_FALSE(suite_test::file_exists(s.LabelPath("linked")));
  EXPECT_EQ(mode_of(elsewhere + "/photo.jpg"), 0444u);

  // Titles that name another folder or hold a line break.
  const std::string outside = s.LabelFolder() + "/../outside.qzt";
  ASSERT_TRUE(suite_test::write_file(outside, wiztest::to_bytes("not a label"), 0600));
  // Dot-dot with either separator, a line break, DEL, or an embedded NUL: each is refused by both
  // delete and write. The outside file stays as it was and the label folder ends up empty.
  for (const std::string& title :
       std::vector<std::string>{"../outside", "..\\outside", "a\nb", "a\x7f", std::string("a\0b", 3)}) {
    SCOPED_TRACE(title);
    EXPECT_FALSE(sigilo::DeleteLabel(s, title));
    EXPECT_EQ(s.WriteLabelFile(s.LabelFolder() + "/" + title + ".qzt", label("8")), 0);
  }
  EXPECT_EQ(suite_test::read_text(outside), "not a label");
  EXPECT_EQ(suite_test::list_folder(s.LabelFolder()), std::vector<std::string>{});
}

TEST(LabelFile, Validity) {
  // Minimal header and body. Each row adds its own type line and then seals the text with `seal`.
  const std::string head = ";\r\n; --- x ---\r\n;\r\n";
  const std::string body =
      "RWMHDATA = 4 \r\nRWMHDATE = 2024/01/02 \r\nRWMHNAME = n \r\nRWMHADDR =  \r\n"
      "RWMHTELN =  \r\nRWMHURLP =  \r\nRWMHMAIL =  \r\nRWMHCOMM =  \r\n";
  enum Seal { sealed, unsealed, changed };
  struct Row {
    const char* name;
    std::string text;
    Seal seal;
    int result;
    bool kept;  // the file and its check value stay
  } rows[] = {
      {"as written", head + "QZWMTYPE = 2 \r\n" + body, sealed, 1, true},
      {"type 1", head + "QZWMTYPE = 1 \r\n" + body, sealed, 0, false},
      {"a second RWMHNAME", head + "QZWMTYPE = 2 \r\n" + body + "RWMHNAME = m \r\n", sealed, 0, false},
      {"no date", head + "QZWMTYPE = 2 \r\nRWMHDATA = 4 \r\n", sealed, 0, false},
      {"LF and 0x1A line ends, blanks", "  QZWMTYPE=2\nRWMHDATA 4\x1A   RWMHDATE=2024/01/02", sealed, 1,
       true},
      {"no check value", head + "QZWMTYPE = 2 \r\n" + body, unsealed, 0, true},
      {"a changed byte", head + "QZWMTYPE = 2 \r\n" + body, changed, 0, true},
      {"type 1 without a check value", head + "QZWMTYPE = 1 \r\n" + body, unsealed, 0, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    LabelBox box;
    CRWMProfile s = box.store();
    box.seal("x", r.text);
    if (r.seal == unsealed) s.DeleteCheckValue("x");
    if (r.seal == changed) {
      std::string t = r.text;
      // Flips the low bit of the fifth byte from the end after sealing, so the stored check value
      // no longer matches.
      t[t.size() - 5] ^= 1;
      suite_test::write_file(s.LabelPath("x"), wiztest::to_bytes(t), 0600);
    }
    // Verification depends only on the seal, not on the content. HasValidLabel follows the only
    // file in the folder.
    EXPECT_EQ(s.VerifyLabelFile(s.LabelPath("x")), r.seal == sealed ? 1 : 0);
    EXPECT_EQ(sigilo::HasValidLabel(s), r.seal == sealed);
    LabelFields f;
    EXPECT_EQ(s.ReadLabelFile(s.LabelPath("x"), f), r.result);
    EXPECT_EQ(suite_test::file_exists(s.LabelPath("x")), r.kept);
    platform::CheckValue check{};
    // A check value remains only when the file was kept and had been sealed to begin with.
    EXPECT_EQ(s.GetCheckValue("x", check), r.kept && r.seal != unsealed ? 1 : 0);
    if (r.result == 1) {
      // Only the first character is compared because the read number carries a trailing blank.
      EXPECT_EQ(f.number.substr(0, 1), "4");
    }
  }

  // A label file renamed by hand loses its check value until it gets its
  // name back.
  LabelBox box;
  CRWMProfile s = box.store();
  // The check value is stored under the title, so renaming the file separates the two, and
  // renaming it back reunites them.
  ASSERT_EQ(s.WriteLabelFile(s.LabelPath("a"), label("1")), 1);
  ASSERT_EQ(rename(s.LabelPath("a").c_str(), s.LabelPath("b").c_str()), 0);
  LabelFields f;
  EXPECT_EQ(s.ReadLabelFile(s.LabelPath("b"), f), 0);
  EXPECT_TRUE(suite_test::file_exists(s.LabelPath("b")));
  EXPECT_FALSE(sigilo::HasValidLabel(s));
  ASSERT_EQ(rename(s.LabelPath("b").c_str(), s.LabelPath("a").c_str()), 0);
  EXPECT_EQ(s.ReadLabelFile(s.LabelPath("a"), f), 1);
  EXPECT_TRUE(sigilo::HasValidLabel(s));

  // Only regular files of at most 64 KiB are read.
  ASSERT_EQ(mkfifo(s.LabelPath("fifo").c_str(), 0600), 0);
  EXPECT_EQ(s.VerifyLabelFile(s.LabelPath("fifo")), 0);
  // One byte over 64 KiB, correctly sealed, is still refused, yet the file is not deleted.
  box.seal("big", std::string(64 * 1024 + 1, 'x'));
  EXPECT_EQ(s.VerifyLabelFile(s.LabelPath("big")), 0);
  EXPECT_TRUE(suite_test::file_exists(s.LabelPath("big")));

  // No folder: no valid label.
  LabelBox empty;
  CRWMProfile e = empty.store();
  EXPECT_FALSE(sigilo::HasValidLabel(e));
}

// ---- Identity -----------------------------------------------------------------------

TEST(LabelIdentity, MadeOnceNeverOverAnUnreadableOne) {
  // Before any identity exists there is no GUID and no owner key. EnsureUserGuid makes a non-zero
  // one. A second call leaves the store file byte for byte as it was, and CreateUserGuid refuses
  // to replace an existing identity.
  Sandbox box;
  platform::FileIdentityStore file(box.path("ids"));
  CRWMProfile s(box.profile, file, box.places);
  std::array<uint8_t, 16> id{};
  EXPECT_EQ(s.ReadUserGuid(id), 0);
  EXPECT_FALSE(s.LoadOwnerKey());
  ASSERT_TRUE(s.EnsureUserGuid());
  ASSERT_EQ(s.ReadUserGuid(id), 1);
  EXPECT_NE(id, (std::array<uint8_t, 16>{}));
  Bytes stored = suite_test::read_file(file.file_path());
  ASSERT_TRUE(s.EnsureUserGuid());
  EXPECT_FALSE(s.CreateUserGuid());
  EXPECT_EQ(suite_test::read_file(file.file_path()), stored);
  std::array<uint8_t, 16> again{};
  ASSERT_EQ(s.ReadUserGuid(again), 1);
  EXPECT_EQ(again, id);

  // A damaged identity file, and one that cannot be opened (not as root).
  write_bmp24(box.path("image.bmp"), 256, 256, 4);
  // The first damage is a store file whose GUID value is not hex. A file with mode 0 is added only
  // when not running as root, since root would read it anyway.
  std::vector<std::function<void()>> damage = {
      [&] {
        suite_test::write_file(
            file.file_path(), wiztest::to_bytes("[Software\\Tovra\\Sigilo\\2.0]\nb:QLO-RWM GUID=zz\n"), 0600);
      },
  };
  if (geteuid() != 0) damage.push_back([&] { chmod(file.file_path().c_str(), 0); });
  // The current bytes are captured by making the file briefly readable and then putting its
  // damaged mode back, so the store below sees the damage as it was.
  for (const auto& make_unreadable : damage) {
    make_unreadable();
    mode_t mode = mode_of(file.file_path());
    chmod(file.file_path().c_str(), 0600);
    Bytes before = suite_test::read_file(file.file_path());
    chmod(file.file_path().c_str(), mode);
    // With an unreadable identity nothing creates a new one: there is no owner key and the GUID is
    // zeroed. Embedding and extracting stop with RWM_ERR_NOMEM and leave the image untouched.
    // Label writes are refused, and the identity file keeps its bytes.
    CRWMProfile u(box.profile, file, box.places);
    EXPECT_FALSE(u.EnsureUserGuid());
    EXPECT_FALSE(u.LoadOwnerKey());
    EXPECT_EQ(u.ReadUserGuid(id), 0);
    EXPECT_EQ(id, (std::array<uint8_t, 16>{}));
    u.m_label.number = "5";
    Bytes image = suite_test::read_file(box.path("image.bmp"));
    EXPECT_EQ(u.EmbedLabel(box.path("image.bmp")), RWM_ERR_NOMEM);
    EXPECT_EQ(suite_test::read_file(box.path("image.bmp")), image);
    std::string title;
    LabelFields f;
    EXPECT_EQ(u.ExtractLabel(box.path("image.bmp"), title, f), RWM_ERR_NOMEM);
    EXPECT_EQ(u.WriteLabelFile(u.LabelPath("t"), label("1")), 0);
    EXPECT_FALSE(suite_test::file_exists(u.LabelPath("t")));
    chmod(file.file_path().c_str(), 0600);
    EXPECT_EQ(suite_test::read_file(file.file_path()), before);
  }
}

// A store whose check-value write always fails: WriteLabelFile returns 0, leaves no file in the
// folder, and does not raise the label mark.
TEST(LabelIdentity, RefusedCheckValueWriteLeavesNoLabelFile) {
  struct RefusingStore : platform::MemoryIdentityStore {
    bool write_check_value(const std::string&, const platform::CheckValue&) override { return false; }
  } ids;
  ids.has_identity = true;
  ids.identity = kIdentity;
  Sandbox box;
  CRWMProfile s(box.profile, ids, box.places);
  EXPECT_EQ(s.WriteLabelFile(s.LabelPath("t"), label("1")), 0);
  EXPECT_FALSE(suite_test::file_exists(s.LabelPath("t")));
  EXPECT_TRUE(suite_test::list_folder(s.LabelFolder()).empty());
  EXPECT_FALSE(ids.has_label_mark);
}

// ---- Embedding and extracting -----------------------------------------------------

TEST(LabelEmbed, NumbersAndFields) {
  LabelBox box;
  CRWMProfile s = box.store();
  // Outside 0..65535: 106, and the engine never runs (it would give 509 for
  // a missing file).
  for (const char* number : {"65536", "-1", "99999999999"}) {
    s.m_label.number = number;
    EXPECT_EQ(s.EmbedLabel(box.path("missing.bmp")), RWM_ERR_INVALID) << number;
  }
  s.m_label.number = "65535";
  EXPECT_EQ(s.EmbedLabel(box.path("missing.bmp")), RWM_ERR_BMP_READ);

  // PackBits stores the value high byte first: 65534 becomes FF FE, and UnpackBits reverses it.
  uint8_t field[2] = {0, 0};
  CRWMProfile::PackBits(field, 65534, 16);
  EXPECT_EQ(field[0], 0xFF);
  EXPECT_EQ(field[1], 0xFE);
  EXPECT_EQ(CRWMProfile::UnpackBits(field, 16), 65534u);

  // 65534, read back from its file with its trailing blank, travels as FF FE.
  ASSERT_EQ(s.WriteLabelFile(s.LabelPath("last"), label("65534", "最後")), 1);
  // Reading into m_label gives the number with its trailing blank. Embedding still packs 65534, so
  // the blank does not disturb parsing.
  ASSERT_EQ(s.ReadLabelFile(s.LabelPath("last"), s.m_label), 1);
  EXPECT_EQ(s.m_label.number, "65534 ");
  write_bmp24(box.path("m.bmp"), 256, 256, 9);
  ASSERT_EQ(s.EmbedLabel(box.path("m.bmp")), 0);
  uint8_t read[2] = {0, 0};
  ASSERT_TRUE(s.LoadOwnerKey());
  // The engine's own detector reads the packed number back, independently of ExtractLabel.
  ASSERT_EQ(rwm_detect_file({box.path("m.bmp").c_str(), s.m_ownerKey, read}), 0);
  EXPECT_EQ(read[0], 0xFF);
  EXPECT_EQ(read[1], 0xFE);

  std::string title;
  LabelFields f;
  // Extraction maps the number back to the title and the fields of the label file. Embedding again
  // into the marked image is refused.
  ASSERT_EQ(s.ExtractLabel(box.path("m.bmp"), title, f), 0);
  EXPECT_EQ(title, "last");
  EXPECT_EQ(f.name, "最後 ");
  EXPECT_EQ(s.EmbedLabel(box.path("m.bmp")), RWM_ERR_ALREADY_MARKED);

  // One number in two files: the last in name order wins.
  ASSERT_EQ(s.WriteLabelFile(s.LabelPath("zz"), label("65534", "後")), 1);
  ASSERT_EQ(s.WriteLabelFile(s.LabelPath("aa"), label("65534", "前")), 1);
  ASSERT_EQ(s.ExtractLabel(box.path("m.bmp"), title, f), 0);
  EXPECT_EQ(title, "zz");
  EXPECT_EQ(f.name, "後 ");

  // Its label deleted: not registered. No label folder at all: the same.
  for (const char* t : {"zz", "aa", "last"}) EXPECT_TRUE(sigilo::DeleteLabel(s, t));
  EXPECT_EQ(s.ExtractLabel(box.path("m.bmp"), title, f), RWM_LIST_NOT_REGISTERED);
  EXPECT_EQ(title, "");
  EXPECT_EQ(f.name, "");
  std::filesystem::remove_all(box.places.app_data_folder + "Tovra");
  EXPECT_EQ(s.ExtractLabel(box.path("m.bmp"), title, f), RWM_LIST_NOT_REGISTERED);

  // An unmarked image has no label; another owner finds none either.
  write_bmp24(box.path("plain.bmp"), 256, 256, 10);
  EXPECT_EQ(s.ExtractLabel(box.path("plain.bmp"), title, f), RWM_NOT_FOUND);
  // A one-bit change in the identity gives a different owner key, so the mark is not found at all.
  LabelBox other;
  other.identity.identity[0] ^= 1;
  CRWMProfile o = other.store();
  EXPECT_EQ(o.ExtractLabel(box.path("m.bmp"), title, f), RWM_NOT_FOUND);
  EXPECT_EQ(s.ExtractLabel(box.path("missing.bmp"), title, f), RWM_ERR_BMP_READ);
}

// ---- Label numbers ------------------------------------------------------------------

TEST(LabelNumbers, AllocationNeverHandsADeletedNumberOut) {
  // Rows register numbers in order, then allocate. Traced: none gives 0; 0,1,7 give 8; 65533 gives
  // 65534; 3 and 65534 are refused. Without a mark the allocator falls back to the highest valid
  // label plus one (5 gives 6).
  struct Row {
    const char* name;
    std::vector<const char*> numbers;  // registered in this order
    bool drop_mark;                    // an older store without the mark
    int expect;                        // -1: refused
  } rows[] = {
      {"none", {}, false, 0},
      {"0, 1 and 7", {"0", "1", "7"}, false, 8},
      {"65533", {"65533"}, false, 65534},
      {"65534", {"3", "65534"}, false, -1},
      {"older store: the highest valid label", {"0", "5"}, true, 6},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    LabelBox box;
    CRWMProfile s = box.store();
    for (const char* n : r.numbers)
      ASSERT_EQ(s.WriteLabelFile(s.LabelPath(std::string("l") + n), label(n)), 1);
    // The mark is dropped after the files are written, imitating a store that never kept one.
    if (r.drop_mark) box.identity.has_label_mark = false;
    int number = -1;
    EXPECT_EQ(s.AllocateLabelNumber(number), r.expect >= 0);
    if (r.expect >= 0) {
      EXPECT_EQ(number, r.expect);
    }
  }

  // Deleting the newest label does not hand its number on.
  LabelBox box;
  CRWMProfile s = box.store();
  for (const char* n : {"0", "1"})
    ASSERT_EQ(s.WriteLabelFile(s.LabelPath(std::string("l") + n), label(n)), 1);
  ASSERT_TRUE(sigilo::DeleteLabel(s, "l1"));
  int number = -1;
  ASSERT_TRUE(s.AllocateLabelNumber(number));
  EXPECT_EQ(number, 2);
  // ... also when every label is gone; a mark never goes down.
  ASSERT_TRUE(sigilo::DeleteLabel(s, "l0"));
  ASSERT_TRUE(s.AllocateLabelNumber(number));
  EXPECT_EQ(number, 2);
  ASSERT_EQ(s.WriteLabelFile(s.LabelPath("old"), label("0")), 1);
  ASSERT_TRUE(s.AllocateLabelNumber(number));
  EXPECT_EQ(number, 2);

  // The file store keeps the mark beside the identity.
  Sandbox fbox;
  platform::FileIdentityStore file(fbox.path("ids"));
  CRWMProfile f(fbox.profile, file, fbox.places);
  ASSERT_TRUE(f.EnsureUserGuid());
  ASSERT_EQ(f.WriteLabelFile(f.LabelPath("a"), label("41")), 1);
  ASSERT_TRUE(sigilo::DeleteLabel(f, "a"));
  ASSERT_TRUE(f.AllocateLabelNumber(number));
  EXPECT_EQ(number, 42);
  uint32_t mark = 0;
  EXPECT_EQ(file.read_label_mark(mark), platform::SecretStatus::ok);
  EXPECT_EQ(mark, 41u);
  EXPECT_TRUE(file.raise_label_mark(7));
  EXPECT_EQ(file.read_label_mark(mark), platform::SecretStatus::ok);
  EXPECT_EQ(mark, 41u);
}

// ---- Texts and settings -------------------------------------------------------------

TEST(LabelTexts, EmbeddingAndExtractionLists) {
  // Mode 1 is embedding and mode 0 is extraction. Only RWM_OK differs between the two. Codes 101
  // and 106 show their own number, while 100 and RWM_ERR_NULL show -1.
  struct Row {
    int code;
    const char* embedding;
    const char* extraction;
  } rows[] = {
      {RWM_OK, "作成完了", "抽出成功"},
      {RWM_FOUND, "作成完了", "作成完了"},
      {101, "作成中止：ｼｽﾃﾑｴﾗｰ: 101", "作成中止：ｼｽﾃﾑｴﾗｰ: 101"},
      {106, "作成中止：ｼｽﾃﾑｴﾗｰ: 106", "作成中止：ｼｽﾃﾑｴﾗｰ: 106"},
      {RWM_ERR_SIZE, "作成/抽出中止：入力画像の大きさが十分ではありません",
       "作成/抽出中止：入力画像の大きさが十分ではありません"},
      {108, "作成中止：ﾕｰｻﾞｰによって、処理を中断されました", "作成中止：ﾕｰｻﾞｰによって、処理を中断されました"},
      {RWM_ERR_BMP_READ, "作成中止：画像ﾌｧｲﾙの読み込みに失敗しました",
       "作成中止：画像ﾌｧｲﾙの読み込みに失敗しました"},
      {RWM_ERR_BMP_WRITE, "作成中止：出力ファイル作成に失敗しました",
       "作成中止：出力ファイル作成に失敗しました"},
      {RWM_ERR_VERIFY, "作成中止：画質保護のため埋め込みができませんでした",
       "作成中止：画質保護のため埋め込みができませんでした"},
      {RWM_ERR_ALREADY_MARKED, "作成中止：すでに埋め込みのある画像です",
       "作成中止：すでに埋め込みのある画像です"},
      {RWM_NOT_FOUND, "透かしラベルが抽出されませんでした", "透かしラベルが抽出されませんでした"},
      {RWM_LIST_NOT_REGISTERED, "抽出された透かしラベルは、登録されていません",
       "抽出された透かしラベルは、登録されていません"},
      {100, "作成中止：ｼｽﾃﾑｴﾗｰ: -1", "作成中止：ｼｽﾃﾑｴﾗｰ: -1"},
      {RWM_ERR_NULL, "作成中止：ｼｽﾃﾑｴﾗｰ: -1", "作成中止：ｼｽﾃﾑｴﾗｰ: -1"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    EXPECT_EQ(CRWMProfile::GetResultText(r.code, 1), r.embedding);
    EXPECT_EQ(CRWMProfile::GetResultText(r.code, 0), r.extraction);
  }
}

// Fresh settings default to the documents folder, an empty title and type 0. Save writes them
// through the file key store, and a new instance reads them back. On load, a missing trailing
// slash is added and an out-of-range file type (2) becomes 0.
TEST(LabelSettings, RoundTripThroughTheFileStore) {
  Sandbox box;
  platform::FileKeyStore file(box.path("profile"));
  platform::Profile profile(file, "Tovra\\Corvel\\7.0", "Sigilo２");
  platform::MemoryIdentityStore ids;
  CRWMProfile fresh(profile, ids, box.places);
  EXPECT_EQ(fresh.m_outFolder, box.places.documents_folder);
  EXPECT_EQ(fresh.m_labelTitle, "");
  EXPECT_EQ(fresh.m_fileType, 0);
  fresh.m_outFolder = "/out/透かし/";
  fresh.m_labelTitle = "私のラベル";
  fresh.m_fileType = 1;
  fresh.Save();
  CRWMProfile back(profile, ids, box.places);
  EXPECT_EQ(back.m_outFolder, "/out/透かし/");
  EXPECT_EQ(back.m_labelTitle, "私のラベル");
  EXPECT_EQ(back.m_fileType, 1);
  profile.write_string("Options", "RWM OutFolder", "/no/slash");
  profile.write_int("Options", "RWM filetype", 2);
  CRWMProfile fixed(profile, ids, box.places);
  EXPECT_EQ(fixed.m_outFolder, "/no/slash/");
  EXPECT_EQ(fixed.m_fileType, 0);
}

namespace {

// A stray file and a link at case variants of a registered label are no
// labels: the look-up finds the label itself, and deleting a variant never
// drops the label's check value.
TEST(LabelFile, CaseVariantsAreNeverTheLabel) {
  // Beside label "Alpha" sit a plain file "alpha" and a link "ALPHA", which are separate names on
  // a case-sensitive filesystem. The link never verifies.
  LabelBox box;
  CRWMProfile s = box.store();
  ASSERT_EQ(s.WriteLabelFile(s.LabelPath("Alpha"), label("3")), 1);
  ASSERT_TRUE(suite_test::write_file(s.LabelPath("alpha"), wiztest::to_bytes("not a label"), 0600));
  ASSERT_EQ(symlink("Alpha.qzt", s.LabelPath("ALPHA").c_str()), 0);
  EXPECT_EQ(s.VerifyLabelFile(s.LabelPath("ALPHA")), 0) << "a link is never a label file";
  // The look-up ignores ASCII case and trailing blanks and always returns the registered spelling.
  // A prefix such as "Alph" matches nothing.
  for (const char* typed : {"Alpha", "alpha", "ALPHA", "aLpHa  "})
    EXPECT_EQ(sigilo::FindLabelTitle(s, typed), "Alpha");
  EXPECT_EQ(sigilo::FindLabelTitle(s, "Alph"), "");
  // Deleting the variants removes those entries only. "Alpha" still verifies until it is deleted
  // itself, and only then is its check value gone.
  EXPECT_TRUE(sigilo::DeleteLabel(s, "alpha"));
  EXPECT_TRUE(sigilo::DeleteLabel(s, "ALPHA"));
  EXPECT_EQ(s.VerifyLabelFile(s.LabelPath("Alpha")), 1) << "the label keeps its check value";
  EXPECT_TRUE(sigilo::DeleteLabel(s, "Alpha"));
  platform::CheckValue check{};
  EXPECT_EQ(s.GetCheckValue("Alpha", check), 0);
  EXPECT_EQ(sigilo::FindLabelTitle(s, "alpha"), "");
}

}  // namespace
