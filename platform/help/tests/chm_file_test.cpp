// Help reader tests on a help file compiled by chmcmd at test time, with
// chmls as the oracle of the entry list and the context map.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>
#include <random>
#include <sstream>

#include "chm_file.h"
#include "cp932.h"
#include "file_io.h"
#include "help_fixture.h"
#include "help_router.h"
#include "run_command.h"
#include "scratch_dir.h"

namespace {

// The address space this process maps now (VmSize), in bytes.
rlim_t mapped_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0) return rlim_t(std::stoull(line.substr(7))) * 1024;
  return 0;
}

// Runs `body` in a child process held to 1 GB more address space than this
// one maps, for at most 30 s. Its exit status; -signal when a signal ended
// it; -1000 when it did not end.
int run_in_child(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) return -2000;
  if (child == 0) {
    const rlim_t room = mapped_bytes() + (rlim_t(1) << 30);
    rlimit limit{room, room};
    setrlimit(RLIMIT_AS, &limit);
    _exit(body());
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  pid_t done = 0;
  while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1000;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

}  // namespace

using platform::ChmFile;
using platform::ChmStatus;

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

class ChmFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = help_fixture::build_help_file(dir_.path(), "t.chm");
    ASSERT_FALSE(path_.empty());
    file_ = ChmFile::open(path_);
    ASSERT_TRUE(file_);
  }
  suite_test::ScratchDir dir_{"chm"};
  std::string path_;
  std::unique_ptr<ChmFile> file_;
};

TEST_F(ChmFileTest, EntriesEqualChmlsList) {
  ASSERT_TRUE(suite_test::tool_installed("chmls"));
  auto r = suite_test::run_command("chmls -n list '" + path_ + "' 2>/dev/null");
  ASSERT_EQ(r.status, 0);
  std::vector<std::string> expected;
  // Folders are not entries.
  for (const std::string& l : lines_of(r.out))
    if (!l.empty() && (l[0] == '/' || l.rfind("::", 0) == 0) && l.back() != '/') expected.push_back(l);
  std::vector<std::string> got = file_->entries();
  std::sort(expected.begin(), expected.end());
  std::sort(got.begin(), got.end());
  EXPECT_GT(expected.size(), 8u);
  EXPECT_EQ(got, expected);
}

TEST_F(ChmFileTest, ContextMapEqualsChmlsAlias) {
  // chmls writes <base>.h and <base>.ali in the working folder, named after
  // the help file: "IDH_<id>=<topic>" lines.
  auto r =
      suite_test::run_command("cd '" + dir_.path() + "' && chmls extractalias t.chm t IDH_ >/dev/null 2>&1");
  ASSERT_EQ(r.status, 0);
  std::map<uint32_t, std::string> expected;
  for (const std::string& l : lines_of(suite_test::read_text(dir_ / "t.ali"))) {
    std::size_t eq = l.find('=');
    if (l.rfind("IDH_", 0) != 0 || eq == std::string::npos) continue;
    expected[uint32_t(std::stoul(l.substr(4, eq - 4)))] = l.substr(eq + 1);
  }
  EXPECT_EQ(expected.size(), 2u) << suite_test::read_text(dir_ / "t.ali");
  EXPECT_EQ(file_->contexts(), expected);
  EXPECT_EQ(file_->context_entry(116), "/frame.htm");
  EXPECT_EQ(file_->context_entry(131188), "/sjis.htm");
  EXPECT_EQ(file_->context_entry(117), "");
}

TEST_F(ChmFileTest, SystemRecordAndTopics) {
  EXPECT_EQ(file_->system().default_topic, "intro.htm");
  EXPECT_EQ(file_->system().contents_file, "toc.hhc");
  EXPECT_EQ(file_->system().title, "Test help");
  EXPECT_EQ(file_->system().lcid, 0x411u);
  const struct {
    const char* topic;
    const char* entry;
  } rows[] = {
      {"intro.htm", "/intro.htm"},
      {"/intro.htm", "/intro.htm"},
      {"sub/page2.htm#x", "/sub/page2.htm"},
      {"./frame.htm", "/frame.htm"},
      {"missing.htm", ""},
      {"", ""},
      {"/sub/", ""},
      {"::DataSpace/NameList", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.topic);
    EXPECT_EQ(file_->topic_entry(row.topic), row.entry);
  }
}

TEST_F(ChmFileTest, ReadsWholeEntriesWithinTheCap) {
  std::string data;
  ASSERT_EQ(file_->read("/frame.htm", data), ChmStatus::ok);
  EXPECT_EQ(data, suite_test::read_text(dir_ / "frame.htm"));
  std::string png;
  ASSERT_EQ(file_->read("/pic.png", png), ChmStatus::ok);
  suite_test::Bytes src = suite_test::read_file(dir_ / "pic.png");
  EXPECT_EQ(png, std::string(src.begin(), src.end()));
  EXPECT_EQ(file_->read("/frame.htm", data, data.size() == 0 ? 0 : 10), ChmStatus::too_large);
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(file_->read("/nothing.htm", data), ChmStatus::no_entry);
  EXPECT_EQ(file_->read(std::string(600, 'a'), data), ChmStatus::no_entry);
}

TEST_F(ChmFileTest, CP932PageDecodesToJapanese) {
  std::string raw;
  ASSERT_EQ(file_->read("/sjis.htm", raw), ChmStatus::ok);
  EXPECT_EQ(raw.find(help_fixture::kJapaneseText), std::string::npos);
  EXPECT_NE(platform::decode_help_page(raw).find(help_fixture::kJapaneseText), std::string::npos);
}

TEST_F(ChmFileTest, ContentsTreeHoldsTheSitemapEntries) {
  auto tree = file_->contents();
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree[0].name, "Intro & more");
  EXPECT_EQ(tree[0].local, "intro.htm");
  ASSERT_EQ(tree[0].children.size(), 2u);
  EXPECT_EQ(tree[0].children[0].local, "sub/page2.htm");
  EXPECT_EQ(tree[0].children[1].name, "日本語");
  EXPECT_EQ(tree[1].name, "Frame");
  EXPECT_TRUE(tree[1].children.empty());
}

TEST(ChmFileOpen, NotAHelpFile) {
  suite_test::ScratchDir dir("chm");
  ASSERT_TRUE(suite_test::write_file(dir / "x.chm", std::string("ITSF not really")));
  EXPECT_FALSE(ChmFile::open(dir / "x.chm"));
  EXPECT_FALSE(ChmFile::open(dir / "none.chm"));
}

// A help file whose headers claim sizes it does not hold, or that is cut
// short or empty: opening and reading it, in a process held to 1 GB of
// address space, ends normally (the file refused or read), never by a
// failed allocation.
TEST(ChmFileOpen, HostileSizesNeverExhaustMemory) {
  suite_test::ScratchDir dir("chmbad");
  const std::string good = help_fixture::build_help_file(dir.path(), "t.chm");
  ASSERT_FALSE(good.empty());
  const auto damaged = help_fixture::damaged_help_files(good);
  ASSERT_GT(damaged.size(), 20u);
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.name);
    const std::string path = dir / "bad.chm";
    ASSERT_TRUE(suite_test::write_file(path, d.bytes));
    const int status = run_in_child([&] {
      auto f = ChmFile::open(path);
      std::size_t total = 0;
      if (f) {
        for (const std::string& e : f->entries()) {
          std::string out;
          f->read(e, out);
          total += out.size();
        }
      }
      return total < (1u << 30) ? 0 : 3;
    });
    EXPECT_NE(status, -1000) << "the open did not end";
    EXPECT_EQ(status, 0) << (status < 0 ? "ended by signal " + std::to_string(-status) : "read too much");
  }
  // The unchanged file still opens.
  EXPECT_TRUE(ChmFile::open(good));
}

// Help files compiled from HTML Debian ships, as their authors make them:
// pages larger than the file, several LZX reset blocks. Every page reads
// back equal to its source.
TEST(ChmFileOpen, ShippedDocumentsOpenAndEveryPageEqualsItsSource) {
  for (const auto& doc : {help_fixture::long_page_document(), help_fixture::manual_document()}) {
    SCOPED_TRACE(doc.name);
    ASSERT_FALSE(doc.pages.empty()) << "not installed under " << doc.root;
    suite_test::ScratchDir dir("chmdoc");
    const std::string path = help_fixture::build_help_file_from(dir.path(), "d.chm", doc.root, doc.pages);
    ASSERT_FALSE(path.empty());
    std::size_t source_bytes = 0;
    for (const std::string& p : doc.pages) source_bytes += suite_test::read_text(doc.root + "/" + p).size();
    EXPECT_GT(source_bytes, suite_test::read_text(path).size());
    auto f = ChmFile::open(path);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->system().default_topic, doc.pages[0]);
    for (const std::string& p : doc.pages) {
      SCOPED_TRACE(p);
      std::string data;
      ASSERT_EQ(f->read(f->topic_entry(p), data), ChmStatus::ok);
      EXPECT_EQ(data, suite_test::read_text(doc.root + "/" + p));
      EXPECT_TRUE(platform::is_help_page_text(data));
    }
  }
}

// Each field of the LZX control data and reset table of a help file of
// several reset blocks set to 0, 1 and a huge value: the open refuses the
// copy, or (for a field no reader uses) every page reads as in the good
// file. Never a crash, a hang or wrong pages.
TEST(ChmFileOpen, DamagedLzxFieldsAreRefusedOrReadIntact) {
  const auto doc = help_fixture::manual_document();
  ASSERT_FALSE(doc.pages.empty());
  suite_test::ScratchDir dir("chmlzx");
  const std::string good = help_fixture::build_help_file_from(dir.path(), "m.chm", doc.root, doc.pages);
  ASSERT_FALSE(good.empty());
  EXPECT_GE(help_fixture::reset_blocks(suite_test::read_text(good)), 4u);
  const auto rows = help_fixture::damaged_lzx_fields(good);
  ASSERT_GE(rows.size(), 36u);
  std::size_t refused = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = dir / "bad.chm";
    ASSERT_TRUE(suite_test::write_file(path, row.bytes));
    // 0: refused; 1: opened, every page as its source; 2: wrong pages.
    const int result = run_in_child([&] {
      auto f = ChmFile::open(path);
      if (!f) return 0;
      for (const std::string& p : doc.pages) {
        std::string data;
        if (f->read(f->topic_entry(p), data) != ChmStatus::ok ||
            data != suite_test::read_text(doc.root + "/" + p))
          return 2;
      }
      return 1;
    });
    EXPECT_EQ(result, row.readable ? 1 : 0);
    refused += result == 0;
    if (!row.readable) {
      // What the program then says.
      EXPECT_EQ(platform::help_failure_message(path), platform::unreadable_help_message(path));
    }
  }
  EXPECT_GE(refused, 30u);
  EXPECT_TRUE(ChmFile::open(good));
}

// Two help files open at once read through their own state: reads of one
// between reads of the other give each file's own pages.
TEST(ChmFileOpen, TwoOpenFilesReadTheirOwnPages) {
  const auto doc = help_fixture::manual_document();
  ASSERT_FALSE(doc.pages.empty());
  suite_test::ScratchDir dir("chmtwo");
  const std::string a = help_fixture::build_help_file_from(dir / "a", "a.chm", doc.root, doc.pages);
  std::vector<std::string> reversed(doc.pages.rbegin(), doc.pages.rend());
  const std::string b = help_fixture::build_help_file_from(dir / "b", "b.chm", doc.root, reversed);
  auto fa = ChmFile::open(a), fb = ChmFile::open(b);
  ASSERT_TRUE(fa && fb);
  for (std::size_t i = 0; i < doc.pages.size(); ++i) {
    for (const auto* f : {fa.get(), fb.get()}) {
      const std::string& p = doc.pages[(f == fa.get() ? i : doc.pages.size() - 1 - i)];
      std::string data;
      ASSERT_EQ(f->read(f->topic_entry(p), data), ChmStatus::ok) << p;
      EXPECT_EQ(data, suite_test::read_text(doc.root + "/" + p)) << p;
    }
  }
}

TEST(ChmParsers, PageCharsets) {
  std::string jp = "日本語";
  std::string sj = platform::utf8_to_cp932(jp).value();
  const struct {
    std::string in;
    std::string out;
  } rows[] = {
      {"<meta content=\"text/html; charset=Shift_JIS\">" + sj,
       "<meta content=\"text/html; charset=Shift_JIS\">" + jp},
      {"<meta charset=\"x-sjis\">" + sj, "<meta charset=\"x-sjis\">" + jp},
      {"<meta charset=utf-8>" + jp, "<meta charset=utf-8>" + jp},
      {jp, jp},  // valid UTF-8 without a declaration
      {sj, jp},  // otherwise CP932
  };
  for (const auto& row : rows) EXPECT_EQ(platform::decode_help_page(row.in), row.out);
}

TEST(ChmParsers, Entities) {
  EXPECT_EQ(platform::decode_html_entities("a&amp;b&lt;&#65;&#x3042;&bogus;&#0;&"), "a&b<Aあ&bogus;&#0;&");
}

TEST(ChmParsers, DamagedRecords) {
  // #SYSTEM record longer than the data: everything before it is kept.
  std::string sys("\x03\0\0\0\x02\0\x04\0a.h\0\x03\0\x40\0xx", 16);
  EXPECT_EQ(platform::parse_chm_system(sys).default_topic, "a.h");
  EXPECT_EQ(platform::parse_chm_system(sys).title, "");
  // #IVB count larger than the entry, and an offset outside #STRINGS.
  std::string ivb("\xF0\0\0\0\x74\0\0\0\x01\0\0\0\x75\0\0\0\x40\0\0\0", 20);
  auto map = platform::parse_chm_contexts(ivb, std::string("\0a.htm\0", 7));
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.at(116), "a.htm");
  // Unbalanced and over-deep lists keep what they can.
  std::string deep;
  for (int i = 0; i < 200; ++i)
    deep += "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"n\"></OBJECT><UL>";
  auto tree = platform::parse_sitemap("<UL>" + deep + "</UL></UL><param name=\"Name\" value=\"x\">");
  ASSERT_EQ(tree.size(), 1u);
  std::size_t depth = 0;
  for (const platform::SitemapNode* n = &tree[0]; !n->children.empty(); n = &n->children.back()) ++depth;
  EXPECT_LT(depth, 64u);
}

// Mutation run over the fixture's special entries and its sitemap: every
// parser answers, and every output byte is read.
TEST_F(ChmFileTest, MutatedEntriesNeverCrashTheParsers) {
  std::string sys, ivb, strings, toc;
  ASSERT_EQ(file_->read("/#SYSTEM", sys), ChmStatus::ok);
  ASSERT_EQ(file_->read("/#IVB", ivb), ChmStatus::ok);
  ASSERT_EQ(file_->read("/#STRINGS", strings), ChmStatus::ok);
  ASSERT_EQ(file_->read("/toc.hhc", toc), ChmStatus::ok);
  std::mt19937 rng(20);
  std::size_t sum = 0;
  for (int round = 0; round < 1500; ++round) {
    auto mutate = [&](std::string s) {
      int n = 1 + int(rng() % 6);
      for (int i = 0; i < n && !s.empty(); ++i) {
        std::size_t at = rng() % s.size();
        switch (rng() % 3) {
          case 0:
            s[at] = char(rng());
            break;
          case 1:
            s.erase(at, 1 + rng() % 8);
            break;
          default:
            s.resize(at);
            break;
        }
      }
      return s;
    };
    auto info = platform::parse_chm_system(mutate(sys));
    sum += info.contents_file.size() + info.default_topic.size() + info.title.size();
    for (const auto& [id, s] : platform::parse_chm_contexts(mutate(ivb), mutate(strings)))
      sum += id + s.size();
    std::function<void(const std::vector<platform::SitemapNode>&)> walk = [&](const auto& nodes) {
      for (const auto& n : nodes) {
        sum += n.name.size() + n.local.size();
        walk(n.children);
      }
    };
    walk(platform::parse_sitemap(platform::decode_help_page(mutate(toc))));
  }
  EXPECT_GT(sum, 0u);
}

}  // namespace
