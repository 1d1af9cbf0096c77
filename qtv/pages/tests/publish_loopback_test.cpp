// publish_loopback_test.cpp - the album upload end to end against a server
// of the test's own: bound to 127.0.0.1 on a port the kernel picks, started
// and ended here, recording request lines. Images are written for i-mode
// (three photos, one titled "海 辺"), the upload runs through the command
// cores with an ID and password full of characters that mean something in a
// URL, and every link of the filled pages must reach the server with the
// values byte for byte. Then headless Chromium goes from the connect page to
// the upload page and a checker page clicks the first thumbnail link.
//
// The test program runs in a network namespace holding only loopback (see
// CMakeLists.txt), so neither the pages nor Chromium can reach anything
// else.
#include <gtest/gtest.h>

#include <cstring>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "album_upload.h"
#include "file_io.h"
#include "html_text.h"
#include "key_store.h"
#include "launcher.h"
#include "memory_key_store.h"
#include "memory_secret_store.h"
#include "recording_launcher.h"
#include "qtv_page_test_util.h"
#include "publish_commands.h"
#include "run_command.h"
#include "secret_store.h"
#include "user_folders.h"
#include "utilities.h"

using namespace qtv;

namespace {

const std::string kId = "a&b=c";
const std::string kPassword = "p#%+ 日本&x";

void SetTimeouts(int fd) {
  timeval tv{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// The recording server: one request per connection, its first line kept.
class LoopbackServer {
 public:
  LoopbackServer() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(listen(fd_, 16), 0);
    EXPECT_EQ(getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len), 0);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  int port() const { return port_; }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      SetTimeouts(c);
      std::string request;
      char buf[4096];
      while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        ssize_t n = recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, size_t(n));
      }
      size_t eol = request.find("\r\n");
      if (eol != std::string::npos) {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(request.substr(0, eol));
      }
      static const char kReply[] =
          "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok";
      send(c, kReply, sizeof kReply - 1, MSG_NOSIGNAL);
      close(c);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// One GET of `target` (path and query) at 127.0.0.1:port; true when the
// server answered.
bool Get(int port, const std::string& target) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  SetTimeouts(fd);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  const std::string req = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  ok = ok && send(fd, req.data(), req.size(), MSG_NOSIGNAL) == ssize_t(req.size());
  char buf[256];
  std::string reply;
  ssize_t n;
  while (ok && (n = recv(fd, buf, sizeof buf, 0)) > 0) reply.append(buf, size_t(n));
  close(fd);
  return reply.rfind("HTTP/1.0 200", 0) == 0;
}

std::string HtmlUnescape(const std::string& s) {
  static const std::pair<const char*, const char*> kNamed[] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&#039;", "'"}};
  std::string out;
  for (size_t i = 0; i < s.size();) {
    bool done = false;
    for (const auto& [from, to] : kNamed)
      if (s.compare(i, std::strlen(from), from) == 0) {
        out += to;
        i += std::strlen(from);
        done = true;
        break;
      }
    if (!done) out += s[i++];
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() + 0 && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out += char(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<std::string> Hrefs(const std::string& page) {
  std::vector<std::string> out;
  for (size_t at = 0; (at = page.find("href=\"", at)) != std::string::npos;) {
    at += 6;
    size_t end = page.find('"', at);
    out.push_back(HtmlUnescape(page.substr(at, end - at)));
    at = end;
  }
  return out;
}

struct Query {
  std::vector<std::string> keys;
  std::vector<std::string> values;  // decoded
};

Query ParseQuery(const std::string& query) {
  Query q;
  size_t start = 0;
  while (start <= query.size()) {
    size_t amp = query.find('&', start);
    std::string pair = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    size_t eq = pair.find('=');
    q.keys.push_back(pair.substr(0, eq));
    q.values.push_back(eq == std::string::npos ? "" : PercentDecode(pair.substr(eq + 1)));
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return q;
}

class NoWizardDialog : public UploadDialog {
 public:
  bool Run(AlbumLogin& login) override {
    login.member_id = kId;
    login.password = kPassword;
    return true;
  }
};

class ImagesWizard : public PublishWizard {
 public:
  ImagesWizard(page_test::Fixture& f, std::string temp) : f_(f), temp_(std::move(temp)) {}
  bool Run(StringId caption_id, const PublishDocument& doc, CWebCreateSettings& used) override {
    EXPECT_EQ(caption_id, IDS_SAVE_IMAGES_CAPTION);
    f_.settings.images_only = 1;
    PageJob job = f_.Job();
    job.items = doc.items;
    job.temp_folder = temp_;
    std::vector<FileRow> rows = FillFileList(job);
    EXPECT_EQ(CreateFiles(job, rows), CreateResult::written);
    for (const FileRow& r : rows) images.push_back(f_.out() + r.image_name);
    used = f_.settings;
    return true;
  }
  std::vector<std::string> images;

 private:
  page_test::Fixture& f_;
  std::string temp_;
};

TEST(PublishLoopback, EveryLinkCarriesTheValuesExactly) {
  LoopbackServer server;
  page_test::Fixture f;
  platform::UserFolders folders;
  folders.cache_home = f.dir / "cache";
  const std::string temp = GetTempFolder(folders);
  ASSERT_FALSE(temp.empty());
  f.Add("Sea");
  f.Add("海 辺");
  f.Add("Hill");

  platform::MemoryKeyStore store;
  platform::Profile profile(store, "Tovra\\Corvel\\7.0", "Pictavo");
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  profile.write_string("Options", "Album Server", base);
  platform::MemorySecretStore secrets;
  platform::RecordingPrompter prompter;  // 189: Yes, straight to the upload
  platform::RecordingLauncher launcher;
  ImagesWizard wizard(f, temp);
  NoWizardDialog dialog;
  PublishSeams seams{&prompter, &launcher, &wizard, &dialog, &profile, &secrets, temp, "", f.html()};
  PublishState state;
  PublishDocument doc;
  doc.items = f.items;
  PublishCommands(state, seams).OnSaveImages(doc, PublishPrograms{});
  ASSERT_EQ(wizard.images.size(), 3u);
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_EQ(launcher.calls[0].target, temp + kConnectPageName);

  std::vector<std::string> requested;
  std::vector<std::string> files_seen;
  for (const char* name : {kThumbnailPageName, kUploadPageName}) {
    SCOPED_TRACE(name);
    for (const std::string& href : Hrefs(page_test::PageUtf8(temp + name))) {
      if (href.rfind("file:///", 0) == 0) continue;  // the folder page beside it
      ASSERT_EQ(href.rfind(base + "/", 0), 0u) << "a link leaves 127.0.0.1";
      const std::string target = href.substr(base.size());
      const size_t q = target.find('?');
      ASSERT_NE(q, std::string::npos);
      EXPECT_EQ(target.substr(0, q), "/cgi-bin/a_upload");
      Query query = ParseQuery(target.substr(q + 1));
      ASSERT_EQ(query.keys, (std::vector<std::string>{"id", "password", "filename"}));
      EXPECT_EQ(query.values[0], kId);
      EXPECT_EQ(query.values[1], kPassword);
      files_seen.push_back(query.values[2]);
      ASSERT_TRUE(Get(server.port(), target));
      requested.push_back("GET " + target + " HTTP/1.0");
    }
  }
  // Two anchors per photo in the thumbnail page, the first photo's on the
  // upload page.
  ASSERT_EQ(files_seen.size(), 7u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(files_seen[2 * i], wizard.images[i]);
    EXPECT_EQ(files_seen[2 * i + 1], wizard.images[i]);
  }
  EXPECT_EQ(files_seen[6], wizard.images[0]);
  EXPECT_EQ(server.lines(), requested);

  // The decoded request of the server's side, checked for the photo
  // "海 辺" once more from the recorded line itself.
  const std::string line = server.lines()[2];
  const std::string query = line.substr(line.find('?') + 1, line.rfind(' ') - line.find('?') - 1);
  EXPECT_EQ(ParseQuery(query).values[2], f.out() + "海 辺.gif");

  // Chromium from the connect page: the upload page inside it, the
  // thumbnail page inside that; the checker clicks the first thumbnail.
  ASSERT_TRUE(suite_test::tool_installed("chromium"));
  const std::string checker = f.dir / "checker.htm";
  ASSERT_TRUE(suite_test::write_file(
      checker,
      "<html><body><iframe id=\"c\" src=\"" + ui::FileUrl(temp + kConnectPageName) +
          "\" width=\"900\" height=\"900\"></iframe><script>\n"
          "function go(){try{var up=document.getElementById('c').contentWindow.frames['upload'];"
          "var th=up.frames['thumbnails'];var a=th.document.querySelector('a[target=albora]');"
          "if(!a){setTimeout(go,100);return;}a.click();document.body.setAttribute('data-clicked','1');}"
          "catch(e){setTimeout(go,100);}}\nwindow.onload=function(){setTimeout(go,100);};\n"
          "</script></body></html>\n"));
  const size_t before = server.lines().size();
  std::thread browser([&] {
    suite_test::run_command(
        "timeout 60 chromium --headless --no-sandbox --disable-gpu "
        "--allow-file-access-from-files --virtual-time-budget=10000 --user-data-dir='" +
        f.dir.path() + "/chrome' --dump-dom '" + ui::FileUrl(checker) + "' >/dev/null 2>&1");
  });
  browser.join();
  std::vector<std::string> after = server.lines();
  std::vector<std::string> from_browser(after.begin() + long(before), after.end());
  ASSERT_FALSE(from_browser.empty()) << "Chromium made no request";
  const std::string first = requested[0].substr(0, requested[0].rfind(' '));
  bool found = false;
  for (const std::string& l : from_browser) {
    if (l.rfind(first + " ", 0) == 0)
      found = true;
    else
      EXPECT_EQ(l.rfind("GET /favicon.ico ", 0), 0u) << "unexpected request";
  }
  EXPECT_TRUE(found);
}

}  // namespace
