// secret_store_test.cpp - the encrypted password file and the choice of
// store without a session bus: modes, nothing in clear, a copied
// configuration folder, damaged files and keys that are never replaced.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <ctime>

#include <openssl/evp.h>

#include "fault_shim.h"
#include "file_io.h"
#include "scratch_dir.h"
#include "secret_store.h"
#include "test_support.h"
#include "user_folders.h"

namespace fs = std::filesystem;
using platform::SecretPlace;

namespace {

const std::string kSecret = "p#%+ 日本&x";

platform::UserFolders FoldersIn(const std::string& root) {
  platform::UserFolders f;
  f.home = root + "/home";
  f.config_home = root + "/config";
  f.data_home = root + "/data";
  f.cache_home = root + "/cache";
  return f;
}

unsigned ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::string Base64(const std::string& s) {
  std::string out(4 * ((s.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(s.data()), int(s.size()));
  out.resize(size_t(n));
  return out;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
  return s;
}

// Every regular file below `root` whose bytes hold the secret, its base64
// or its hex (either case).
std::vector<std::string> FilesHolding(const std::string& root, const std::string& secret) {
  const std::string forms[] = {secret, Base64(secret), testing_support::hex(secret),
                               Upper(testing_support::hex(secret))};
  std::vector<std::string> found;
  if (!fs::exists(root)) return found;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::string bytes = suite_test::read_text(e.path().string());
    for (const std::string& f : forms)
      if (bytes.find(f) != std::string::npos) found.push_back(e.path().string());
  }
  return found;
}

TEST(FileSecretStore, StoresPrivatelyAndNeverInClear) {
  suite_test::ScratchDir dir("secret");
  platform::UserFolders folders = FoldersIn(dir.path());
  platform::FileSecretStore store = platform::FileSecretStore::ForUser(folders);
  EXPECT_EQ(store.password_file(), folders.config_home + "/Tovra/Pictavo/album-password");
  EXPECT_EQ(store.key_file(), folders.data_home + "/Tovra/Pictavo/album.key");

  ASSERT_EQ(store.save("a&b=c", kSecret), SecretPlace::file);
  std::string back;
  EXPECT_EQ(store.load("a&b=c", back), SecretPlace::file);
  EXPECT_EQ(back, kSecret);

  EXPECT_EQ(ModeOf(store.password_file()), 0600u);
  EXPECT_EQ(ModeOf(store.key_file()), 0600u);
  EXPECT_EQ(ModeOf(folders.config_home + "/Tovra/Pictavo"), 0700u);
  EXPECT_EQ(ModeOf(folders.data_home + "/Tovra/Pictavo"), 0700u);
  EXPECT_EQ(fs::file_size(store.key_file()), 32u);
  EXPECT_EQ(suite_test::read_text(store.password_file()).substr(0, 5), std::string("TVPW\x01", 5));
  EXPECT_TRUE(FilesHolding(dir.path(), kSecret).empty());

  // Each write has its own nonce: the same password never gives the same
  // file twice, and the key stays the one made first.
  std::string key = suite_test::read_text(store.key_file());
  std::string first = suite_test::read_text(store.password_file());
  ASSERT_EQ(store.save("a&b=c", kSecret), SecretPlace::file);
  EXPECT_NE(suite_test::read_text(store.password_file()), first);
  EXPECT_EQ(suite_test::read_text(store.key_file()), key);

  // The file opens only for the member it was written for.
  EXPECT_EQ(store.load("a&b", back), SecretPlace::none);
  EXPECT_TRUE(back.empty());
}

TEST(FileSecretStore, CopiedConfigurationRevealsNothing) {
  suite_test::ScratchDir dir("secret");
  platform::UserFolders mine = FoldersIn(dir / "mine");
  ASSERT_EQ(platform::FileSecretStore::ForUser(mine).save("m", kSecret), SecretPlace::file);

  platform::UserFolders other = FoldersIn(dir / "other");
  fs::create_directories(other.config_home);
  fs::copy(mine.config_home, other.config_home, fs::copy_options::recursive);
  platform::FileSecretStore copy = platform::FileSecretStore::ForUser(other);
  ASSERT_TRUE(suite_test::file_exists(copy.password_file()));
  std::string back;
  EXPECT_EQ(copy.load("m", back), SecretPlace::none);
  EXPECT_TRUE(back.empty());
  // Reading made no key.
  EXPECT_FALSE(suite_test::file_exists(copy.key_file()));
}

// A FIFO in the key's place is refused at once: loading never waits for a
// writer.
TEST(FileSecretStore, FifoKeyReadsAsNoneWithoutWaiting) {
  suite_test::ScratchDir dir("secret");
  platform::FileSecretStore store = platform::FileSecretStore::ForUser(FoldersIn(dir.path()));
  ASSERT_EQ(store.save("m", kSecret), SecretPlace::file);
  ASSERT_EQ(unlink(store.key_file().c_str()), 0);
  ASSERT_EQ(mkfifo(store.key_file().c_str(), 0600), 0);
  std::packaged_task<SecretPlace()> task([&] {
    std::string back;
    return store.load("m", back);
  });
  std::future<SecretPlace> result = task.get_future();
  std::thread worker(std::move(task));
  const bool finished = result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // Free a blocked open: a writer appears and leaves at once.
  for (int i = 0; i < 100 && result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready;
       ++i) {
    const int w = open(store.key_file().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (w >= 0) close(w);
    result.wait_for(std::chrono::milliseconds(100));
  }
  if (result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready)
    worker.join();
  else
    worker.detach();
  ASSERT_TRUE(finished) << "loading waited on the FIFO";
  EXPECT_EQ(result.get(), SecretPlace::none);
}

TEST(FileSecretStore, DamagedFileReadsAsNoneAndStays) {
  suite_test::ScratchDir dir("secret");
  platform::FileSecretStore store = platform::FileSecretStore::ForUser(FoldersIn(dir.path()));
  ASSERT_EQ(store.save("m", kSecret), SecretPlace::file);
  const std::string good = suite_test::read_text(store.password_file());
  const std::string key = suite_test::read_text(store.key_file());

  // Every single flipped byte: header, nonce, ciphertext and tag.
  for (size_t i = 0; i < good.size(); ++i) {
    SCOPED_TRACE(i);
    std::string bad = good;
    bad[i] = char(bad[i] ^ 0x01);
    ASSERT_TRUE(suite_test::write_file(store.password_file(), bad));
    std::string back;
    EXPECT_EQ(store.load("m", back), SecretPlace::none);
    EXPECT_TRUE(back.empty());
    EXPECT_EQ(suite_test::read_text(store.password_file()), bad);
    EXPECT_EQ(suite_test::read_text(store.key_file()), key);
  }
  // Cut short, empty, and longer than any password file.
  const std::string cuts[] = {good.substr(0, good.size() - 1), good.substr(0, 20), "",
                              good + std::string(5000, 'x')};
  for (const std::string& bad : cuts) {
    SCOPED_TRACE(bad.size());
    ASSERT_TRUE(suite_test::write_file(store.password_file(), bad));
    std::string back;
    EXPECT_EQ(store.load("m", back), SecretPlace::none);
  }
  // The sound file still opens: the control.
  ASSERT_TRUE(suite_test::write_file(store.password_file(), good));
  std::string back;
  EXPECT_EQ(store.load("m", back), SecretPlace::file);
  EXPECT_EQ(back, kSecret);
}

TEST(FileSecretStore, UnreadableKeyIsNeverReplaced) {
  struct Case {
    const char* name;
    std::string key;  // what lies at the key's name
    bool folder;      // a folder instead
  };
  const Case cases[] = {
      {"short", std::string(31, 'k'), false},
      {"long", std::string(33, 'k'), false},
      {"empty", "", false},
      {"folder", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    suite_test::ScratchDir dir("secret");
    platform::FileSecretStore store = platform::FileSecretStore::ForUser(FoldersIn(dir.path()));
    ASSERT_EQ(store.save("m", kSecret), SecretPlace::file);
    const std::string sealed = suite_test::read_text(store.password_file());
    fs::remove(store.key_file());
    if (c.folder)
      fs::create_directory(store.key_file());
    else
      ASSERT_TRUE(suite_test::write_file(store.key_file(), c.key));

    std::string back;
    EXPECT_EQ(store.load("m", back), SecretPlace::none);
    EXPECT_EQ(store.save("m", "other"), SecretPlace::none);
    EXPECT_EQ(suite_test::read_text(store.password_file()), sealed);
    if (c.folder)
      EXPECT_TRUE(fs::is_directory(store.key_file()));
    else
      EXPECT_EQ(suite_test::read_text(store.key_file()), c.key);
  }
}

// The key is made by the base file rule: a temporary file that a killed
// maker left in the key's folder a day ago or more is swept when the key
// is made, and nothing else is left beside the key.
TEST(FileSecretStore, KeyMadeByTheFileRuleSweepsAKilledMakersLeftover) {
  suite_test::ScratchDir dir("secret");
  platform::FileSecretStore store = platform::FileSecretStore::ForUser(FoldersIn(dir.path()));
  const std::string folder = fs::path(store.key_file()).parent_path().string();
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all);
  const std::string leftover = folder + "/.album.key.~qwerty";
  ASSERT_TRUE(suite_test::write_file(leftover, std::string(32, 'x')));
  const struct timespec two_days_ago[2] = {{time(nullptr) - 2 * 86400, 0}, {time(nullptr) - 2 * 86400, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, leftover.c_str(), two_days_ago, 0), 0);

  ASSERT_EQ(store.save("m", kSecret), SecretPlace::file);
  EXPECT_FALSE(suite_test::file_exists(leftover));
  EXPECT_EQ(suite_test::list_folder(folder), std::vector<std::string>{"album.key"});
  EXPECT_EQ(ModeOf(store.key_file()), 0600u);
  std::string back;
  EXPECT_EQ(store.load("m", back), SecretPlace::file);
  EXPECT_EQ(back, kSecret);
}

// First saves at once (each its own store, as two programs would have):
// one key is made and kept, so the password file left by the last save
// opens, whichever save that was.
TEST(FileSecretStore, FirstSavesAtOnceShareOneKey) {
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    suite_test::ScratchDir dir("secret");
    const platform::UserFolders folders = FoldersIn(dir.path());
    constexpr int kSavers = 8;
    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    std::vector<std::thread> savers;
    std::vector<SecretPlace> places(kSavers, SecretPlace::none);
    for (int i = 0; i < kSavers; ++i)
      savers.emplace_back([&, i] {
        platform::FileSecretStore store = platform::FileSecretStore::ForUser(folders);
        start.wait();
        places[size_t(i)] = store.save("m", kSecret + std::to_string(i));
      });
    go.set_value();
    for (std::thread& t : savers) t.join();
    for (SecretPlace p : places) EXPECT_EQ(p, SecretPlace::file);
    platform::FileSecretStore store = platform::FileSecretStore::ForUser(folders);
    std::string back;
    ASSERT_EQ(store.load("m", back), SecretPlace::file);
    EXPECT_EQ(back.substr(0, kSecret.size()), kSecret);
  }
}

TEST(DesktopSecretStore, WithoutSessionBusUsesTheFile) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  std::string saved = bus ? bus : "";
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  suite_test::ScratchDir dir("secret");
  platform::UserFolders folders = FoldersIn(dir.path());
  platform::DesktopSecretStore store(folders);
  EXPECT_EQ(store.save("m", kSecret), SecretPlace::file);
  std::string back;
  EXPECT_EQ(store.load("m", back), SecretPlace::file);
  EXPECT_EQ(back, kSecret);
  platform::FileSecretStore file = platform::FileSecretStore::ForUser(folders);
  EXPECT_EQ(ModeOf(file.password_file()), 0600u);
  EXPECT_EQ(ModeOf(file.key_file()), 0600u);
  EXPECT_TRUE(FilesHolding(dir.path(), kSecret).empty());
  if (bus) setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
}

TEST(SecretStore, WipeAndPlaceNames) {
  std::string s = kSecret;
  platform::WipeSecret(s);
  EXPECT_TRUE(s.empty());
  EXPECT_STREQ(platform::SecretPlaceName(SecretPlace::keyring), "keyring");
  EXPECT_STREQ(platform::SecretPlaceName(SecretPlace::file), "file");
  EXPECT_STREQ(platform::SecretPlaceName(SecretPlace::none), "none");
}

}  // namespace

// The key is made under its folder's lock: a lock that cannot be had (an
// interposed flock failing) is a failure with no key and no password
// written.
TEST(FileSecretStore, KeyLockThatCannotBeHadWritesNothing) {
  suite_test::ScratchDir dir("secret");
  platform::UserFolders folders = FoldersIn(dir.path());
  platform::FileSecretStore store = platform::FileSecretStore::ForUser(folders);
  suite_fault::arm({.flock_errno = ENOLCK});
  EXPECT_EQ(store.save("member", kSecret), SecretPlace::none);
  suite_fault::disarm();
  EXPECT_FALSE(fs::exists(store.key_file()));
  EXPECT_FALSE(fs::exists(store.password_file()));
  EXPECT_TRUE(FilesHolding(dir.path(), kSecret).empty());
  // The lock had: saved.
  EXPECT_EQ(store.save("member", kSecret), SecretPlace::file);
  EXPECT_TRUE(fs::exists(store.key_file()));
}
