// Link rule of the guide view: a family folder made at test time, every
// kind of link the engine can hand over.
#include "guide_link.h"

#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <random>

#include "family.h"
#include "file_io.h"
#include "scratch_dir.h"

using crvguide::ClassifyGuideLink;
using crvguide::GuideLink;
using crvguide::GuideLinkAction;

namespace {

// The bytes of s as hexadecimal, for traces of mutated links.
std::string Hex(const std::string& s) {
  // Two lowercase digits per byte, high nibble first: "A" (0x41) gives "41". Traces then stay
  // readable when a mutated URL holds NUL or control bytes.
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Replaces every "{F}" by the family folder.
std::string Fill(std::string s, const std::string& family) {
  for (size_t at; (at = s.find("{F}")) != std::string::npos;) s.replace(at, 3, family);
  return s;
}

void WriteProgram(const std::string& path, mode_t mode) {
  suite_test::write_file(path, "#!/bin/sh\nexit 0\n");
  // The mode decides executability: 0755 makes the script runnable, while 0644 leaves "plain" a
  // regular file the rule must refuse.
  chmod(path.c_str(), mode);
}

class GuideLinkTest : public ::testing::Test {
 protected:
  // The help files use mixed case to test case-free lookup, and guide.chm exists both in the
  // page's folder and in bin to test which folder wins. The tutorial folder holds a name with a
  // space, a dot name, a non-executable file, a subdirectory and two symlinks.
  void SetUp() override {
    family = dir.path();
    for (const char* sub : {"/bin", "/guide", "/tutorial/folder", "/outside"})
      std::filesystem::create_directories(family + sub);
    suite_test::write_file(family + "/bin/CRVPAGE.CHM", "ITSF");
    suite_test::write_file(family + "/bin/guide.chm", "ITSF");
    suite_test::write_file(family + "/guide/Guide.CHM", "ITSF");
    suite_test::write_file(family + "/guide/home.htm", "<p>home</p>");
    // A link inside the family that points outside it, so a page is judged by its followed target,
    // not by where the link lies.
    std::filesystem::create_symlink("/etc/hostname", family + "/guide/link.htm");
    WriteProgram(family + "/tutorial/Lesson 1", 0755);
    // A 255-byte name, the usual longest file name; FileNameLengthBoundary relies on it.
    WriteProgram(family + "/tutorial/" + std::string(255, 'a'), 0755);
    WriteProgram(family + "/tutorial/.x", 0755);
    WriteProgram(family + "/tutorial/plain", 0644);
    WriteProgram(family + "/tutorial/Lesson 1.exe", 0755);
    WriteProgram(family + "/outside/sh", 0755);
    // A link in the tutorial folder whose target lies outside it, so the rule must refuse it even
    // though the name itself is plain.
    std::filesystem::create_symlink(family + "/outside/sh", family + "/tutorial/escape");
    // A relative link that stays in the folder. The expected result keeps the alias path rather
    // than its target.
    std::filesystem::create_symlink("Lesson 1", family + "/tutorial/alias");
    CCvlCommon common(family);
    // The expected paths below assume that the program folder comes out as {F}/bin and the
    // tutorial folder as {F}/tutorial.
    folders = crvguide::GuideFolders::Of(family, common);
    // The page lies in guide, so a bare help name is looked up there before bin.
    page = "file://" + family + "/guide/home.htm";
  }

  suite_test::ScratchDir dir;
  std::string family;
  std::string page;
  crvguide::GuideFolders folders;
};

// Empty defaults mean no help file, topic or tutorial is expected; help_file and tutorial may hold
// "{F}".
struct LinkCase {
  const char* url;
  bool main_frame;
  bool click;
  GuideLinkAction action;
  const char* help_file = "";
  const char* topic = "";
  const char* tutorial = "";
};

// Named flags keep the table rows readable: kFrame is a frame inside the page, and kScript a
// request the user did not make.
constexpr bool kMain = true, kFrame = false, kClick = true, kScript = false;

// Help names show the lookup order: guide.chm resolves to guide/Guide.CHM before bin, and x.chm,
// which exists nowhere, still resolves into bin. Only one leading "/" of a topic is skipped, so
// "x.chm:://a.htm" keeps "/a.htm".
TEST_F(GuideLinkTest, EveryKindOfLink) {
  using A = GuideLinkAction;
  // Tutorial rows show two outcomes: a refused name the user clicked still yields Tutorial with an
  // empty path, so the guard can report it, while the same name from a script or frame is Refuse.
  // "TUTORIAL::" clicked is Nothing. Dot segments spelled as %2E%2E and a decoded NUL are refused
  // as pages.
  const LinkCase cases[] = {
      // Help files: a bare name in the page's folder, then the program folder, any case.
      {"crvpage.chm::/crvpage/prc/use_wayboard.htm", kMain, kClick, A::Help, "{F}/bin/CRVPAGE.CHM",
       "crvpage/prc/use_wayboard.htm"},
      {"guide.chm::/t.htm", kMain, kClick, A::Help, "{F}/guide/Guide.CHM", "t.htm"},
      {"file://{F}/guide/s.chm::/a%20b.htm", kMain, kClick, A::Help, "{F}/guide/s.chm", "a b.htm"},
      {"file://{F}/guide/x.CHM", kMain, kClick, A::Help, "{F}/guide/x.CHM", ""},
      {"file://{F}/guide/x.CHM?q#f", kMain, kClick, A::Help, "{F}/guide/x.CHM", ""},
      {"file://localhost{F}/guide/s.chm::t", kMain, kClick, A::Help, "{F}/guide/s.chm", "t"},
      // ... only on the user's own click in the page itself.
      {"crvpage.chm::/crvpage/prc/use_wayboard.htm", kMain, kScript, A::Refuse},
      {"crvpage.chm::/crvpage/prc/use_wayboard.htm", kFrame, kClick, A::Refuse},
      {"file://{F}/guide/x.CHM?q#f", kMain, kScript, A::Refuse},
      {"file://localhost{F}/guide/s.chm::t", kFrame, kScript, A::Refuse},
      {"x.chm::", kMain, kClick, A::Help, "{F}/bin/x.chm", ""},
      {"x.chm::a.htm", kMain, kClick, A::Help, "{F}/bin/x.chm", "a.htm"},
      {"x.chm:://a.htm", kMain, kClick, A::Help, "{F}/bin/x.chm", "/a.htm"},
      {"http://h/a.chm::/t", kMain, kClick, A::Refuse},
      {"http://h/a.chm", kMain, kClick, A::Refuse},
      {"file://otherhost/a.chm", kMain, kClick, A::Refuse},
      {"..chm::/t", kMain, kClick, A::Refuse},
      {"file://{F}/guide/a.htm#x.chm::/t", kMain, kClick, A::Refuse},
      // ".chm" inside an ordinary link does not make it a help link.
      {"http://h/a.chm.html", kMain, kClick, A::External},
      {"file://{F}/guide/a.chm.html", kMain, kScript, A::Load},
      {"file://{F}/guide/p.htm?f=x.chm", kMain, kScript, A::Load},
      // Tutorials.
      {"TUTORIAL::", kMain, kClick, A::Nothing},
      {"tutorial::", kMain, kScript, A::Refuse},
      {"tutorial::Lesson%201", kMain, kClick, A::Tutorial, "", "", "{F}/tutorial/Lesson 1"},
      {"TUTORIAL::Lesson%201", kMain, kClick, A::Tutorial, "", "", "{F}/tutorial/Lesson 1"},
      {"TUTORIAL::Lesson%201", kFrame, kScript, A::Refuse},
      {"tutorial::Lesson%201", kMain, kScript, A::Refuse},
      {"tutorial::Lesson%201", kFrame, kClick, A::Refuse},
      {"tutorial::missing", kMain, kScript, A::Refuse},
      {"tutorial::alias", kMain, kClick, A::Tutorial, "", "", "{F}/tutorial/alias"},
      {"tutorial::..%2F..%2Fbin%2Fsh", kMain, kClick, A::Tutorial},
      {"tutorial::..%2Foutside%2Fsh", kMain, kClick, A::Tutorial},
      {"tutorial::.x", kMain, kClick, A::Tutorial},
      {"tutorial::..", kMain, kClick, A::Tutorial},
      {"tutorial::a%00b", kMain, kClick, A::Tutorial},
      {"tutorial::a%0Ab", kMain, kClick, A::Tutorial},
      {"tutorial::a%5Cb", kMain, kClick, A::Tutorial},
      {"tutorial::escape", kMain, kClick, A::Tutorial},
      {"tutorial::plain", kMain, kClick, A::Tutorial},
      {"tutorial::folder", kMain, kClick, A::Tutorial},
      {"tutorial::missing", kMain, kClick, A::Tutorial},
      // Local pages.
      {"file://{F}/guide/home.htm", kMain, kScript, A::Load},
      {"file://localhost{F}/guide/home.htm#top", kFrame, kScript, A::Load},
      {"about:blank", kFrame, kScript, A::Load},
      {"file:///etc/hostname", kMain, kClick, A::Refuse},
      {"file://{F}/../x.htm", kMain, kClick, A::Refuse},
      {"file://{F}/guide/%2E%2E/%2E%2E/x.htm", kMain, kClick, A::Refuse},
      {"file://{F}/guide/link.htm", kMain, kClick, A::Refuse},
      {"file://{F}/guide/a%00b.htm", kMain, kClick, A::Refuse},
      {"file://otherhost{F}/guide/home.htm", kMain, kClick, A::Refuse},
      {"data:text/html,<p>x</p>", kMain, kClick, A::Refuse},
      {"ftp://h/a", kMain, kClick, A::Refuse},
      {"foo:bar", kMain, kClick, A::Refuse},
      {"javascript:alert(1)", kMain, kClick, A::Refuse},
      {"about:srcdoc", kFrame, kScript, A::Refuse},
      // The web: only what the user clicked in the main frame (or asked a window for).
      {"http://h/", kMain, kClick, A::External},
      {"https://h/a?b#c", kMain, kClick, A::External},
      {"mailto:a@example.org", kMain, kClick, A::External},
      {"HTTP://h/", kMain, kClick, A::External},
      {"http://h/", kFrame, kClick, A::Refuse},
      {"http://h/", kMain, kScript, A::Refuse},
      {"https://h/", kFrame, kScript, A::Refuse},
  };
  // Each row is filled with the family folder first, so the table stays independent of where the
  // scratch folder lies.
  for (const LinkCase& c : cases) {
    const std::string url = Fill(c.url, family);
    SCOPED_TRACE(url);
    GuideLink link = ClassifyGuideLink(url, page, folders, c.main_frame, c.click);
    // Actions are compared by name so that a failure prints "help" or "refuse" instead of an enum
    // number.
    EXPECT_EQ(crvguide::GuideLinkActionName(link.action),
              std::string(crvguide::GuideLinkActionName(c.action)));
    EXPECT_EQ(link.help_file, Fill(c.help_file, family));
    // Topics never hold "{F}", so they are compared without filling.
    EXPECT_EQ(link.topic, c.topic);
    EXPECT_EQ(link.tutorial, Fill(c.tutorial, family));
  }
}

TEST_F(GuideLinkTest, FileNameLengthBoundary) {
  // The 255-byte name exists from SetUp and is accepted. One more byte names no file, so the click
  // still gives Tutorial but with an empty path.
  const std::string name255(255, 'a');
  GuideLink at = ClassifyGuideLink("tutorial::" + name255, page, folders, true, true);
  EXPECT_EQ(at.tutorial, family + "/tutorial/" + name255);
  GuideLink over = ClassifyGuideLink("tutorial::" + name255 + "a", page, folders, true, true);
  EXPECT_EQ(over.action, GuideLinkAction::Tutorial);
  EXPECT_EQ(over.tutorial, "");
}

TEST_F(GuideLinkTest, WithoutFamilyFolderNothingLocalIsKnown) {
  // A default GuideFolders has only empty folders, and the page URL is empty too. File pages and
  // bare help names find nothing, a tutorial is refused with an empty path, and about:blank needs
  // no folder.
  const crvguide::GuideFolders none;
  struct Row {
    const char* url;
    GuideLinkAction action;
  } rows[] = {
      {"file://{F}/guide/home.htm", GuideLinkAction::Refuse},
      {"crvpage.chm::/a.htm", GuideLinkAction::Refuse},
      {"tutorial::Lesson%201", GuideLinkAction::Tutorial},
      {"about:blank", GuideLinkAction::Load},
  };
  for (const Row& r : rows) {
    const std::string url = Fill(r.url, family);
    SCOPED_TRACE(url);
    GuideLink link = ClassifyGuideLink(url, "", none, true, true);
    EXPECT_EQ(link.action, r.action);
    EXPECT_EQ(link.help_file, "");
    EXPECT_EQ(link.tutorial, "");
  }
}

// Mutations of real links (fixed seed): whatever the bytes, the decision
// keeps its promises.
TEST_F(GuideLinkTest, MutatedLinksKeepTheRulesPromises) {
  // One seed for each kind of link, so mutations start close to every branch of the rule.
  const std::string seeds[] = {
      "crvpage.chm::/crvpage/prc/use_wayboard.htm",
      "file://" + family + "/guide/s.chm::/a%20b.htm",
      "tutorial::Lesson%201",
      "file://" + family + "/guide/home.htm",
      "http://h/a.chm.html",
      "about:blank",
      "mailto:a@example.org",
      "file://" + family + "/tutorial/Lesson%201",
  };
  // Bytes the rule reacts to: separators, "%" escapes, NUL and the letters of chm and http in both
  // cases. sizeof minus 1 drops only the final terminator, so the embedded NUL can be picked.
  const char alphabet[] = ":/%.?#\\\0aAcChHmM12eE%2F";
  // A fixed seed makes every run try the same 4000 links, so a failure can be replayed.
  std::mt19937 random(20261216);
  for (int n = 0; n < 4000; ++n) {
    std::string url = seeds[random() % std::size(seeds)];
    // One to four edits per link. The loop stops once the link is empty.
    for (int edits = 1 + random() % 4; edits > 0 && !url.empty(); --edits) {
      // at may equal size so an insert can append, and the erase and replace branches check at <
      // size for that case.
      const size_t at = random() % (url.size() + 1);
      // One edit in four uses any byte 0 to 255; the rest draw from the alphabet.
      const char c =
          random() % 4 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % (sizeof alphabet - 1)];
      switch (random() % 3) {
        case 0:
          url.insert(url.begin() + at, c);
          break;
        case 1:
          if (at < url.size()) url.erase(at, 1);
          break;
        default:
          if (at < url.size()) url[at] = c;
          break;
      }
    }
    const bool main_frame = random() % 2, click = random() % 2;
    SCOPED_TRACE(Hex(url));
    const GuideLink link = ClassifyGuideLink(url, page, folders, main_frame, click);
    // Only promises that hold for any input are checked: Load only for about:blank or a file: URL
    // in any case, and help, tutorial and browser only for a main-frame click.
    switch (link.action) {
      case GuideLinkAction::Load:
        EXPECT_TRUE(url == "about:blank" || strncasecmp(url.c_str(), "file:", 5) == 0);
        break;
      case GuideLinkAction::External:
        EXPECT_TRUE(main_frame && click);
        break;
      case GuideLinkAction::Help:
        EXPECT_TRUE(main_frame && click);
        ASSERT_FALSE(link.help_file.empty());
        EXPECT_EQ(link.help_file[0], '/');
        break;
      case GuideLinkAction::Tutorial:
        EXPECT_TRUE(main_frame && click);
        if (!link.tutorial.empty()) {
          EXPECT_EQ(link.tutorial.rfind(family + "/tutorial/", 0), 0u);
          // family.size() + 10 is the end of family + "/tutorial/" (ten bytes), so no later "/"
          // means a plain name right in the folder.
          EXPECT_EQ(link.tutorial.find('/', family.size() + 10), std::string::npos);
        }
        break;
      default:
        break;
    }
    // Fields that belong to other actions must stay empty whatever the decision.
    if (link.action != GuideLinkAction::Help) {
      EXPECT_TRUE(link.help_file.empty());
    }
    if (link.action != GuideLinkAction::Tutorial) {
      EXPECT_TRUE(link.tutorial.empty());
    }
  }
}

TEST(PercentDecode, BytesAndBrokenEscapes) {
  struct Row {
    const char* in;
    // A std::string so that "%00" can expect a real NUL byte. Both hex cases decode, a broken
    // escape stays as written, and a multi-byte character decodes one byte at a time.
    std::string out;
  } rows[] = {
      {"a%20b", "a b"},     {"%41%4a%4A", "AJJ"},
      {"%", "%"},           {"%4", "%4"},
      {"%zz%4g", "%zz%4g"}, {"a%2fb", "a/b"},
      {"%E3%81%82", "あ"},  {"%00", std::string(1, '\0')},
      {"100%", "100%"},     {"", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(crvguide::PercentDecode(r.in), r.out);
  }
}

}  // namespace
