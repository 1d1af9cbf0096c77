// publish_test.cpp - the publishing commands without a window: the enable
// rule, the home page and image output with their states and questions,
// the album server rule, the request prefix, the stored login, the filled
// upload pages and their removal, and the sends and the file transfer
// through the argument recorder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "album_upload.h"
#include "file_io.h"
#include "html_text.h"
#include "key_store.h"
#include "launcher.h"
#include "memory_key_store.h"
#include "memory_secret_store.h"
#include "own_file_system.h"
#include "recording_launcher.h"
#include "qtv_page_test_util.h"
#include "publish_commands.h"
#include "secret_store.h"
#include "test_support.h"
#include "user_folders.h"
#include "utilities.h"

namespace fs = std::filesystem;
using platform::PromptAnswer;
using platform::PromptIcon;
using namespace qtv;

namespace {

// Reads the mode with lstat, so a symbolic link reports its own mode and not its target's. Masking
// with 07777 keeps the setuid, setgid and sticky bits, so a comparison with 0600 or 0700 also
// shows that none of them is set.
unsigned ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The wizard as the sheet runs it: the generator over the fixture's photos
// with the fixture's choices; `produce` false stands for Cancel.
class GeneratingWizard : public PublishWizard {
 public:
  // Holds the fixture by reference, so the fixture must outlive the wizard. `temp` becomes each
  // job's temporary folder.
  GeneratingWizard(page_test::Fixture& f, std::string temp) : f_(f), temp_(std::move(temp)) {}
  // Records the caption before anything else, so a cancelled run is still counted. With `produce`
  // false it returns false and leaves `used` and the disk untouched. Otherwise it sets images_only
  // to 1 only for IDS_SAVE_IMAGES_CAPTION and builds the fixture's job over the document's items.
  // It then lists and writes the files, which must report `written`, and hands the fixture's
  // settings back through `used` as the choices the sheet made.
  bool Run(StringId caption_id, const PublishDocument& doc, CWebCreateSettings& used) override {
    captions.push_back(caption_id);
    if (!produce) return false;
    f_.settings.images_only = caption_id == IDS_SAVE_IMAGES_CAPTION ? 1 : 0;
    PageJob job = f_.Job();
    job.items = doc.items;
    job.temp_folder = temp_;
    job.upload_folder = upload_folder;
    std::vector<FileRow> rows = FillFileList(job);
    EXPECT_EQ(CreateFiles(job, rows), CreateResult::written);
    used = f_.settings;
    return true;
  }
  // Every caption the command opened the sheet with, in call order. Tests compare the whole
  // vector, so this checks both which sheet opened and how often.
  std::vector<StringId> captions;
  bool produce = true;
  // Empty by default, which leaves the job's upload folder empty. Tests with a runtime folder set
  // it to the same value as the seams.
  std::string upload_folder;  // as the program hands it to the sheet

 private:
  page_test::Fixture& f_;
  std::string temp_;
};

// Stands in for the login dialog. It records what the command showed and either cancels or returns
// a fixed new login.
class FakeUploadDialog : public UploadDialog {
 public:
  // Saves the login as shown before changing it, so a test can check that the stored login was
  // loaded into the dialog. On `ok` false it returns false and leaves the login as it came.
  // Otherwise it replaces both fields.
  bool Run(AlbumLogin& login) override {
    ++runs;
    shown_id = login.member_id;
    shown_password = login.password;
    if (!ok) return false;
    login.member_id = id;
    login.password = password;
    return true;
  }
  std::string id, password, shown_id, shown_password;
  bool ok = true;
  int runs = 0;
};

// Everything a command needs, over a page fixture and a private temporary
// folder made as the program makes it.
struct Bench {
  // Defaults to i-mode at 96 by 72. Home and cache lie under the fixture's folder, so
  // GetTempFolder makes the temporary folder there and not in the real user's folders. The seams
  // point at this object's own members, so a copy of a Bench would still drive the original's
  // prompter, launcher and stores.
  explicit Bench(int device = DEVICE_IMODE, int width = 96, int height = 72)
      : f(device, width, height), profile(store, "Tovra\\Corvel\\7.0", "Pictavo") {
    folders.home = f.dir / "home";
    folders.cache_home = f.dir / "cache";
    temp = GetTempFolder(folders);
    EXPECT_FALSE(temp.empty());
    // Made after `temp` is known, because the wizard copies it into every job.
    wizard = std::make_unique<GeneratingWizard>(f, temp);
    seams.prompter = &prompter;
    seams.launcher = &launcher;
    seams.wizard = wizard.get();
    seams.upload_dialog = &dialog;
    seams.profile = &profile;
    seams.secrets = &secrets;
    seams.temp_folder = temp;
    seams.html_folder = f.html();
    // A browser is set by default so that home page runs can offer it. One test clears this to
    // reach the no-browser stop.
    programs.browser_path = "/usr/bin/browser";
  }
  // Built fresh on each call, so a change to `selected` or to the fixture's items between commands
  // reaches the next command.
  PublishDocument Doc() {
    PublishDocument d;
    d.items = f.items;
    d.selected = selected;
    d.target_width = f.convert.target_width;
    d.target_height = f.convert.target_height;
    d.device = f.device;
    return d;
  }
  // The string IDs of every prompt shown so far, in order. This is the usual way the tests check
  // which questions were asked.
  std::vector<int> PromptIds() const {
    std::vector<int> ids;
    for (const auto& p : prompter.prompts) ids.push_back(p.string_id);
    return ids;
  }

  page_test::Fixture f;
  platform::UserFolders folders;
  std::string temp;
  platform::MemoryKeyStore store;
  platform::Profile profile;
  platform::MemorySecretStore secrets;
  platform::RecordingPrompter prompter;
  platform::RecordingLauncher launcher;
  FakeUploadDialog dialog;
  // Held by pointer because it needs `temp`, which the constructor only knows after GetTempFolder.
  std::unique_ptr<GeneratingWizard> wizard;
  PublishSeams seams;
  PublishPrograms programs;
  PublishState state;
  // Empty unless a test fills it. It feeds PublishDocument::selected through Doc().
  std::vector<CPhotoItem*> selected;
};

// ---------------------------------------------------------------- rules

TEST(PublishRules, EnableTable) {
  // One row per call of the enable rule. An empty program path stands for a program that is not
  // set. `transfer_runs` is passed straight through as the enable rule's last argument.
  struct Row {
    int id;
    bool pages, upload, items;
    int selected;
    bool editor, tool, transfer_path, transfer_runs;
    bool enabled;
  };
  // Each command has at least one enabled and one disabled row. For example, the file transfer is
  // enabled with nothing but its path and `transfer_runs` true, and it is disabled when either one
  // fails, even with every other input set. The page editor send is enabled for one or two
  // selected photos with an editor set. It is disabled with none selected, or with one selected
  // and no editor.
  const Row rows[] = {
      {ID_MAKE_HOME_PAGE, false, false, true, 0, false, false, false, false, true},
      {ID_MAKE_HOME_PAGE, true, false, false, 0, true, true, true, true, false},
      {ID_SAVE_IMAGES, false, false, true, 0, false, false, false, false, true},
      {ID_SAVE_IMAGES, false, true, false, 1, true, true, true, true, false},
      {ID_VIEW_IN_BROWSER, true, false, false, 0, false, false, false, false, true},
      {ID_VIEW_IN_BROWSER, false, true, true, 1, true, true, true, true, false},
      {ID_EDIT_IN_PAGE_EDITOR, true, false, true, 0, true, false, false, false, true},
      {ID_EDIT_IN_PAGE_EDITOR, true, false, true, 0, false, true, true, true, false},
      {ID_EDIT_IN_PAGE_EDITOR, false, false, true, 0, true, true, true, true, false},
      {ID_UPLOAD_TO_ALBUM, false, true, false, 0, false, false, false, false, true},
      {ID_UPLOAD_TO_ALBUM, true, false, true, 1, true, true, true, true, false},
      {ID_SEND_TO_PAGE_EDITOR, false, false, true, 1, true, false, false, false, true},
      {ID_SEND_TO_PAGE_EDITOR, false, false, true, 2, true, false, false, false, true},
      {ID_SEND_TO_PAGE_EDITOR, true, true, true, 0, true, true, true, true, false},
      {ID_SEND_TO_PAGE_EDITOR, true, true, true, 1, false, true, true, true, false},
      {ID_SEND_TO_PHOTO_TOOL, false, false, true, 3, false, true, false, false, true},
      {ID_SEND_TO_PHOTO_TOOL, true, true, true, 0, true, true, true, true, false},
      {ID_SEND_TO_PHOTO_TOOL, true, true, true, 1, true, false, true, true, false},
      {ID_FILE_TRANSFER, false, false, false, 0, false, false, true, true, true},
      {ID_FILE_TRANSFER, true, true, true, 1, true, true, true, false, false},
      {ID_FILE_TRANSFER, true, true, true, 1, true, true, false, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.id << " pages " << r.pages << " upload " << r.upload << " sel "
                                    << r.selected);
    // A fresh state and fresh programs for each row, so no row inherits another's flags.
    PublishState s;
    s.pages_ready = r.pages;
    s.upload_ready = r.upload;
    PublishPrograms p;
    p.page_editor = r.editor ? "/opt/editor" : "";
    p.photo_tool = r.tool ? "/opt/tool" : "";
    p.file_transfer = r.transfer_path ? "/opt/bin/vantra" : "";
    // Only the row's own columns vary. Everything else is the default state.
    EXPECT_EQ(IsPublishCommandEnabled(r.id, s, p, r.items, r.selected, r.transfer_runs), r.enabled);
  }
}

// ---------------------------------------------------------------- home page

TEST(PublishHomePage, PreviewTemplateByDeviceAndWidth) {
  struct Row {
    int device, width, height;
    const char* tmpl;
  };
  // For i-mode, 96 by 72 gives the plain template and 97 by 72 the larger one, so a width above 96
  // picks it there. Quirl gets the same template at both sizes shown.
  const Row rows[] = {
      {DEVICE_JSKY, 120, 160, "preview_j-l.htm"}, {DEVICE_JSKY, 96, 72, "preview_j.htm"},
      {DEVICE_QUIRL, 96, 72, "preview_qr.htm"},   {DEVICE_QUIRL, 153, 115, "preview_qr.htm"},
      {DEVICE_IMODE, 97, 72, "preview-l.htm"},    {DEVICE_IMODE, 96, 72, "preview.htm"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.tmpl);
    // A new bench for each row, because device and size are fixed when the fixture is made.
    Bench b(r.device, r.width, r.height);
    b.f.Add("Sea");
    // Each template names itself in a comment, so the preview tells which
    // one was copied.
    for (const char* t :
         {"preview.htm", "preview-l.htm", "preview_qr.htm", "preview_j.htm", "preview_j-l.htm"})
      ASSERT_TRUE(suite_test::write_file(
          b.f.html() + t, std::string("<!-- ") + t + " -->\n%OUTPUT_PATH%|%CONTENTS_FILE%|%QTV_PATH%\n"));
    // With no page editor set, the browser question is the only one. Answering no keeps any
    // program from starting.
    b.prompter.answers = {PromptAnswer::no};
    PublishCommands(b.state, b.seams).OnMakeHomePage(b.Doc(), b.programs);
    const std::string page = page_test::PageUtf8(b.temp + "qtv_preview.htm");
    // The copy turns the template's line ends into CRLF. It replaces OUTPUT_PATH with the output
    // folder, CONTENTS_FILE with a file URL to the index page in the temporary folder, and
    // QTV_PATH with a file URL to the html folder.
    EXPECT_EQ(page, std::string("<!-- ") + r.tmpl + " -->\r\n" + b.f.out() + "|" +
                        ui::FileUrl(b.temp + "qtv_index.htm") + "|" + ui::FileUrl(b.f.html()) + "\r\n");
  }
}

TEST(PublishHomePage, StatePageToEditAndQuestions) {
  struct Row {
    const char* name;
    bool index;
    bool editor;
    std::vector<PromptAnswer> answers;
    std::vector<int> asked;
    int editor_starts, browser_starts;
  };
  // With an editor set, 185 comes first. Yes starts the editor and asks nothing more, no goes on
  // to 176, and cancel ends both. Without an editor only 176 is asked, and yes starts the browser.
  const Row rows[] = {
      {"index, editor yes", true, true, {PromptAnswer::yes}, {185}, 1, 0},
      {"index, editor no, browser yes", true, true, {PromptAnswer::no, PromptAnswer::yes}, {185, 176}, 0, 1},
      {"index, editor cancel", true, true, {PromptAnswer::cancel}, {185}, 0, 0},
      {"no editor: only the browser question", false, false, {PromptAnswer::no}, {176}, 0, 0},
      {"no index, no editor, browser yes", false, false, {PromptAnswer::yes}, {176}, 0, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Bench b;
    b.f.Add("Sea one");
    b.f.Add("Hill");
    // Decides which page becomes page_to_edit. With an index page it is the index file named
    // "top", otherwise the first photo's own page.
    b.f.settings.index_page = r.index ? 1 : 0;
    b.f.settings.index_file = "top";
    b.programs.page_editor = r.editor ? "/opt/corvel/bin/crvpage" : "";
    // Set beforehand to show that a finished home page clears it.
    b.state.upload_ready = true;
    b.prompter.answers.assign(r.answers.begin(), r.answers.end());
    PublishCommands(b.state, b.seams).OnMakeHomePage(b.Doc(), b.programs);

    EXPECT_EQ(b.wizard->captions, std::vector<StringId>{IDS_HOME_PAGE_CAPTION});
    EXPECT_EQ(b.PromptIds(), r.asked);
    EXPECT_TRUE(b.state.pages_ready);
    EXPECT_FALSE(b.state.upload_ready);
    EXPECT_EQ(b.state.page_to_view, b.temp + "qtv_preview.htm");
    // With the index off, the editor is pointed at the first added photo's page, "Sea one.htm",
    // and not "Hill.htm".
    EXPECT_EQ(b.state.page_to_edit, b.f.out() + (r.index ? "top.htm" : "Sea one.htm"));
    EXPECT_TRUE(suite_test::file_exists(b.state.page_to_edit));
    EXPECT_EQ(b.state.last_output_folder, b.f.out());
    int editor = 0, browser = 0;
    // Every start is a program started with arguments, never an open. The editor gets only the
    // page to edit and the browser only the preview page.
    for (const auto& c : b.launcher.calls) {
      ASSERT_FALSE(c.is_open);
      if (c.target == b.programs.page_editor) {
        ++editor;
        EXPECT_EQ(c.args, std::vector<std::string>{b.state.page_to_edit});
      } else if (c.target == b.programs.browser_path) {
        ++browser;
        EXPECT_EQ(c.args, std::vector<std::string>{b.state.page_to_view});
      }
    }
    EXPECT_EQ(editor, r.editor_starts);
    EXPECT_EQ(browser, r.browser_starts);
  }
}

// Without the preview template, prompt 133 is shown and no state changes. upload_ready stays true,
// pages_ready stays false and page_to_view keeps its old value, even though the wizard did write
// the pages.
TEST(PublishHomePage, MissingTemplateOrCancelKeepsTheState) {
  Bench b;
  b.f.Add("Sea");
  b.state.upload_ready = true;
  b.state.page_to_view = "before";
  fs::remove(b.f.html() + "preview.htm");
  PublishCommands(b.state, b.seams).OnMakeHomePage(b.Doc(), b.programs);
  EXPECT_EQ(b.PromptIds(), std::vector<int>{133});
  EXPECT_TRUE(b.state.upload_ready);
  EXPECT_FALSE(b.state.pages_ready);
  EXPECT_EQ(b.state.page_to_view, "before");

  // Cancelling the sheet shows no prompt and also keeps the state. Clearing the prompts first lets
  // this run be checked on its own.
  b.wizard->produce = false;
  b.prompter.prompts.clear();
  PublishCommands(b.state, b.seams).OnMakeHomePage(b.Doc(), b.programs);
  EXPECT_TRUE(b.prompter.prompts.empty());
  EXPECT_TRUE(b.state.upload_ready);
}

// pages_ready and a page to view are set, so only the missing browser can block the command. The
// result is one stop prompt and no start.
TEST(PublishHomePage, ViewWithoutBrowserShowsStop) {
  Bench b;
  b.state.pages_ready = true;
  b.state.page_to_view = "/t/qtv_preview.htm";
  b.programs.browser_path.clear();
  PublishCommands(b.state, b.seams).OnViewInBrowser(b.programs);
  ASSERT_EQ(b.prompter.prompts.size(), 1u);
  EXPECT_EQ(b.prompter.prompts[0].string_id, IDS_NO_BROWSER);
  EXPECT_EQ(b.prompter.prompts[0].icon, PromptIcon::stop);
  EXPECT_TRUE(b.launcher.calls.empty());
}

// ---------------------------------------------------------------- image output

TEST(PublishSaveImages, StatesByDevice) {
  {
    // J-Sky image output asks nothing. It clears both flags and the page to view but still records
    // the output folder. Afterwards, even with an editor, items, a selection and a runnable
    // transfer, the upload, view and edit commands stay off.
    SCOPED_TRACE("J-Sky: asks nothing, all three disabled");
    Bench b(DEVICE_JSKY, 120, 160);
    b.f.Add("Sea");
    b.state.pages_ready = true;
    b.state.upload_ready = true;
    b.state.page_to_view = "old";
    PublishCommands(b.state, b.seams).OnSaveImages(b.Doc(), b.programs);
    EXPECT_EQ(b.wizard->captions, std::vector<StringId>{IDS_SAVE_IMAGES_CAPTION});
    EXPECT_TRUE(b.prompter.prompts.empty());
    EXPECT_FALSE(b.state.pages_ready);
    EXPECT_FALSE(b.state.upload_ready);
    EXPECT_TRUE(b.state.page_to_view.empty());
    EXPECT_EQ(b.state.last_output_folder, b.f.out());
    b.programs.page_editor = "/opt/editor";
    for (int id : {ID_UPLOAD_TO_ALBUM, ID_VIEW_IN_BROWSER, ID_EDIT_IN_PAGE_EDITOR})
      EXPECT_FALSE(IsPublishCommandEnabled(id, b.state, b.programs, true, 1, true)) << id;
  }
  {
    // i-mode asks 189 once, and a no leaves the login dialog unshown. pages_ready is cleared while
    // upload_ready is set, and the connect page becomes the page to view. The folder page shows
    // the output folder in bold, and the connect page loads the upload page by its file URL.
    SCOPED_TRACE("i-mode: folder and connect pages, upload offered");
    Bench b;
    b.f.Add("Sea");
    b.state.pages_ready = true;
    b.prompter.answers = {PromptAnswer::no};
    PublishCommands(b.state, b.seams).OnSaveImages(b.Doc(), b.programs);
    EXPECT_EQ(b.PromptIds(), std::vector<int>{189});
    EXPECT_FALSE(b.state.pages_ready);
    EXPECT_TRUE(b.state.upload_ready);
    EXPECT_EQ(b.state.page_to_view, b.temp + "qtv_connect.htm");
    EXPECT_NE(page_test::PageUtf8(b.temp + "qtv_folder.htm").find("<B>" + b.f.out() + "</B>"),
              std::string::npos);
    EXPECT_NE(page_test::PageUtf8(b.temp + "qtv_connect.htm")
                  .find("src=\"" + ui::FileUrl(b.temp + "qtv_upload.htm") + "\""),
              std::string::npos);
    EXPECT_EQ(b.dialog.runs, 0);
  }
  {
    // Without the connect template, 133 is shown and the earlier pages_ready stays true.
    // upload_ready is not set.
    SCOPED_TRACE("i-mode without the connect template: 133, flags kept");
    Bench b;
    b.f.Add("Sea");
    b.state.pages_ready = true;
    fs::remove(b.f.html() + "connect.htm");
    PublishCommands(b.state, b.seams).OnSaveImages(b.Doc(), b.programs);
    EXPECT_EQ(b.PromptIds(), std::vector<int>{133});
    EXPECT_TRUE(b.state.pages_ready);
    EXPECT_FALSE(b.state.upload_ready);
  }
}

// ---------------------------------------------------------------- upload pieces

TEST(AlbumServer, BaseRule) {
  // An empty `base` means the setting is refused.
  struct Row {
    const char* setting;
    const char* base;  // "" refused
  };
  const Row rows[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://album.example.jp", "http://album.example.jp"},
      {"HTTPS://Album.Example.JP/", "https://album.example.jp"},
      {"http://[::1]:80", "http://[::1]:80"},
      {"", ""},
      {"album.example.jp", ""},
      {"ftp://album.example.jp", ""},
      {"javascript:alert(1)", ""},
      {"http://user:pw@album.example.jp", ""},
      {"http://album.example.jp/cgi-bin", ""},
      {"http://album.example.jp?x=1", ""},
      {"http://album.example.jp#top", ""},
      {"http://album.example.jp:0", ""},
      {"http://album.example.jp:65536", ""},
      {"http://album.example.jp:", ""},
      {"http://", ""},
      {"http://bad host", ""},
      {"http://a..b", ""},
      {"http://\"onmouseover=x", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.setting);
    std::string error;
    EXPECT_EQ(AlbumServerBase(r.setting, error), r.base);
    // On success the error stays empty. On refusal it names the "Album Server" setting.
    if (*r.base)
      EXPECT_TRUE(error.empty());
    else
      EXPECT_NE(error.find("Album Server"), std::string::npos);
  }
}

TEST(AlbumServer, PrefixEncodesEveryValue) {
  // Both values are percent-encoded in full. '&' becomes %26, '=' %3D, '#' %23, '%' %25, '+' %2B
  // and a space %20, not '+'. The two non-ASCII characters become their six UTF-8 bytes. The
  // prefix ends at "&filename" without '=', which the page draft supplies.
  EXPECT_EQ(UploadPrefix("http://h:1", "a&b=c", "p#%+ 日本&x"),
            "http://h:1/cgi-bin/a_upload?id=a%26b%3Dc&password=p%23%25%2B%20%E6%97%A5%E6%9C%AC%26x&filename");
  // Values of the unreserved characters reach the service exactly as typed.
  EXPECT_EQ(UploadPrefix("http://h", "Az09-._~", "pw"),
            "http://h/cgi-bin/a_upload?id=Az09-._~&password=pw&filename");
}

// The first load returns the ID and the clear password from the profile. It moves the password
// into the secret store under the member ID and deletes the clear value from the key store, so the
// second load must read it from the secret store.
TEST(AlbumLogin, ClearPasswordIsMigratedAndRemoved) {
  platform::MemoryKeyStore store;
  platform::Profile profile(store, "Tovra\\Corvel\\7.0", "Pictavo");
  profile.write_string("Options", "User ID", "member");
  profile.write_string("Options", "Password", "old secret");
  platform::MemorySecretStore secrets;
  {
    AlbumLogin login = LoadAlbumLogin(profile, secrets);
    EXPECT_EQ(login.member_id, "member");
    EXPECT_EQ(login.password, "old secret");
  }
  EXPECT_EQ(secrets.secrets["member"], "old secret");
  EXPECT_FALSE(store.get(profile.section_key("Options"), "Password").has_value());
  AlbumLogin again = LoadAlbumLogin(profile, secrets);
  EXPECT_EQ(again.password, "old secret");

  // A store that refuses keeps the clear value where it was (nothing lost).
  platform::MemoryKeyStore store2;
  // A second profile on its own store, with no User ID, checks the refusing secret store apart
  // from the first case.
  platform::Profile profile2(store2, "Tovra\\Corvel\\7.0", "Pictavo");
  profile2.write_string("Options", "Password", "old");
  platform::MemorySecretStore refusing;
  refusing.refuse = true;
  EXPECT_EQ(LoadAlbumLogin(profile2, refusing).password, "old");
  EXPECT_EQ(profile2.get_string("Options", "Password"), "old");

  // A new login writes the ID only; the password goes to the store.
  AlbumLogin login;
  login.member_id = "m2";
  login.password = "new";
  EXPECT_TRUE(SaveAlbumLogin(profile, secrets, login));
  EXPECT_EQ(profile.get_string("Options", "User ID"), "m2");
  EXPECT_EQ(secrets.secrets["m2"], "new");
  // Looks at every value in the Options section, so the new password cannot hide under any other
  // name.
  for (const std::string& name : store.value_names(profile.section_key("Options")))
    EXPECT_NE(store.get(profile.section_key("Options"), name)->data, "new") << name;
}

TEST(UploadPages, FilledPrivatelyAndRemoved) {
  suite_test::ScratchDir dir("upload");
  platform::UserFolders folders;
  folders.cache_home = dir / "cache";
  const std::string temp = GetTempFolder(folders);
  ASSERT_FALSE(temp.empty());
  // GetTempFolder ends the path with a separator. Stripping it makes lstat check the folder entry
  // itself, which must be private to the user.
  EXPECT_EQ(ModeOf(temp.substr(0, temp.size() - 1)), 0700u);
  // The draft uses the prefix twice, once followed by "=%2Fo", to show that every occurrence is
  // filled.
  ASSERT_TRUE(suite_test::write_file(temp + "qtv_upload_d.htm",
                                     "<A href=\"%UPLOAD_PATH%=%2Fo\">x</A>%UPLOAD_PATH%\r\n"));

  // An older page is replaced, private whatever its mode was.
  ASSERT_TRUE(suite_test::write_file(temp + "qtv_upload.htm", "older"));
  ASSERT_EQ(chmod((temp + "qtv_upload.htm").c_str(), 0644), 0);
  // An older 0644 page is replaced and comes out 0600. Each '&' of the prefix becomes "&amp;" in
  // both places, while the draft's own "%2Fo" stays as written.
  ASSERT_TRUE(FillUploadPage(temp + "qtv_upload_d.htm", temp + "qtv_upload.htm",
                             "http://h/a?id=1&password=2&filename"));
  EXPECT_EQ(ModeOf(temp + "qtv_upload.htm"), 0600u);
  EXPECT_EQ(suite_test::read_text(temp + "qtv_upload.htm"),
            "<A href=\"http://h/a?id=1&amp;password=2&amp;filename=%2Fo\">x</A>"
            "http://h/a?id=1&amp;password=2&amp;filename\r\n");
  // A missing draft fails and creates nothing at the output name.
  EXPECT_FALSE(FillUploadPage(temp + "missing_d.htm", temp + "qtv_thumbnail.htm", "p"));
  EXPECT_FALSE(suite_test::file_exists(temp + "qtv_thumbnail.htm"));

  // The cleaner: a leftover goes at the start, this run's pages at the end.
  ASSERT_TRUE(suite_test::write_file(temp + "qtv_thumbnail.htm", "leftover"));
  {
    // Building the cleaner removes leftover pages at once. Leaving the scope removes the page
    // written during its life but keeps the draft.
    UploadPageCleaner cleaner(temp);
    EXPECT_FALSE(suite_test::file_exists(temp + "qtv_thumbnail.htm"));
    EXPECT_FALSE(suite_test::file_exists(temp + "qtv_upload.htm"));
    ASSERT_TRUE(FillUploadPage(temp + "qtv_upload_d.htm", temp + "qtv_upload.htm", "p"));
  }
  EXPECT_FALSE(suite_test::file_exists(temp + "qtv_upload.htm"));
  EXPECT_TRUE(suite_test::file_exists(temp + "qtv_upload_d.htm"));
}

// A filled page is written by base's replace rule: whatever stands at its
// name and is not a writable file (a symbolic link, dangling or to a file
// elsewhere, a folder, a read-only page) is refused and stays as it was,
// and no temporary file is left beside it.
TEST(UploadPages, RefusedNamesStayAsTheyWere) {
  suite_test::ScratchDir dir("upload-refused");
  // The draft and the "victim" file lie outside the pages folder, so a write through a link would
  // show up in "victim".
  const std::string draft = dir / "qtv_upload_d.htm";
  ASSERT_TRUE(suite_test::write_file(draft, "<A href=\"%UPLOAD_PATH%\">x</A>"));
  ASSERT_TRUE(suite_test::write_file(dir / "victim", "keep"));
  // `make` puts the obstacle at the page's name and `check` confirms it is unchanged after the
  // refused fill.
  const struct {
    const char* what;
    std::function<void(const std::string& page)> make;
    std::function<void(const std::string& page)> check;
  } rows[] = {
      {"a link to a file elsewhere",
       [&](const std::string& page) { fs::create_symlink(dir / "victim", page); },
       [&](const std::string& page) { EXPECT_EQ(fs::read_symlink(page), dir / "victim"); }},
      {"a dangling link", [&](const std::string& page) { fs::create_symlink(dir / "none.htm", page); },
       [&](const std::string& page) {
         EXPECT_EQ(fs::read_symlink(page), dir / "none.htm");
         EXPECT_FALSE(fs::exists(dir / "none.htm"));
       }},
      {"a folder", [](const std::string& page) { fs::create_directory(page); },
       [](const std::string& page) { EXPECT_TRUE(fs::is_empty(page)); }},
      {"a read-only page",
       [](const std::string& page) {
         ASSERT_TRUE(suite_test::write_file(page, "older"));
         ASSERT_EQ(chmod(page.c_str(), 0400), 0);
       },
       [](const std::string& page) { EXPECT_EQ(suite_test::read_text(page), "older"); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // A fresh pages folder for each row, so the listing afterwards shows exactly what the fill
    // left behind.
    const std::string folder = dir / "pages";
    fs::remove_all(folder);
    fs::create_directory(folder);
    const std::string page = folder + "/qtv_upload.htm";
    row.make(page);
    EXPECT_FALSE(FillUploadPage(draft, page, "http://h/a?id=1&password=2&filename"));
    row.check(page);
    // Only the obstacle's own name remains, so a refused fill leaves no temporary file beside it.
    EXPECT_EQ(suite_test::list_folder(folder), std::vector<std::string>{"qtv_upload.htm"});
  }
  // No row wrote through a link into the file outside.
  EXPECT_EQ(suite_test::read_text(dir / "victim"), "keep");
}

// A page that cannot be written for want of room is reported, and the
// older page stays whole beside no partial one: on a full tmpfs of its
// own, in a child process with a mount namespace of its own.
TEST(UploadPages, AFullDiskKeepsTheOlderPage) {
  // Skips with the reason when this process cannot make a mount namespace.
  if (const std::string why = suite_test::mount_namespace_problem(); !why.empty()) GTEST_SKIP() << why;
  suite_test::ScratchDir dir("upload-full");
  const std::string draft = dir / "qtv_upload_d.htm";
  // Larger than the older page, so the room the older page holds is not
  // enough for the new one.
  ASSERT_TRUE(suite_test::write_file(draft, std::string(12000, 'x') + "%UPLOAD_PATH%"));
  const std::string folder = dir / "pages";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  // Each exit code from 10 up names the step that failed, and only `kept` means success. Checks in
  // the child go through exit codes because the child leaves with _exit.
  enum Outcome { kept = 10, no_namespace, no_mount, written, old_lost, leftovers };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves with _exit so that it runs none of the parent's exit handlers or test
  // teardown.
  if (child == 0) {
    // A new mount namespace with / made recursively private, so the tmpfs below stays invisible to
    // the parent and to the rest of the system.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      _exit(no_namespace);
    // A 64 KiB tmpfs over the pages folder, in the child's namespace only.
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) _exit(no_mount);
    const std::string page = folder + "/qtv_upload.htm";
    if (!suite_test::write_file(page, "older")) _exit(no_mount);
    // Filled to the last block: the disk is full, not limited.
    const int fill = open((folder + "/fill").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string block(4096, 'f');
    // Writes 4096-byte blocks until a write fails or writes nothing, so the tmpfs has no room
    // left.
    while (fill >= 0 && write(fill, block.data(), block.size()) > 0) {}
    if (fill >= 0) close(fill);
    if (FillUploadPage(draft, page, "p")) _exit(written);
    if (suite_test::read_text(page) != "older") _exit(old_lost);
    // Only the fill file and the untouched older page may remain. A partial new page or a
    // temporary name would fail this.
    if (suite_test::list_folder(folder) != std::vector<std::string>{"fill", "qtv_upload.htm"})
      _exit(leftovers);
    _exit(kept);
  }
  int status = 0;
  // The parent sees only the child's exit code. It must be a normal exit with `kept`.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kept);
}

TEST(PublishUpload, ServerDialogAndPages) {
  struct Row {
    const char* name;
    const char* server;
    bool dialog_ok;
    int dialog_runs;
    bool pages;
    // 0 means no prompt. -1 means one prompt whose text names the "Album Server" setting.
    int message;  // 0 none, -1 the literal server message
  };
  // A valid server runs the dialog once and writes both pages. An empty server or one with a path
  // stops before the dialog with that message. Cancelling the dialog writes nothing and shows
  // nothing.
  const Row rows[] = {
      {"uploads", "http://127.0.0.1:9", true, 1, true, 0},
      {"no server: nothing asked", "", true, 0, false, -1},
      {"a path in the server: nothing asked", "http://h/x", true, 0, false, -1},
      {"cancel", "http://127.0.0.1:9", false, 1, false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Bench b;
    b.f.Add("Sea");
    b.prompter.answers = {PromptAnswer::no};
    PublishCommands cmd(b.state, b.seams);
    // Image output first, because only it sets upload_ready, which the upload needs.
    cmd.OnSaveImages(b.Doc(), b.programs);
    ASSERT_TRUE(b.state.upload_ready);
    b.prompter.prompts.clear();
    b.profile.write_string("Options", "Album Server", r.server);
    // A stored ID and its secret, so the dialog must show the login loaded from the profile and
    // the secret store.
    b.profile.write_string("Options", "User ID", "shown");
    b.secrets.secrets["shown"] = "stored";
    b.dialog.ok = r.dialog_ok;
    b.dialog.id = "id";
    b.dialog.password = "pw";
    cmd.OnUploadToAlbum();
    EXPECT_EQ(b.dialog.runs, r.dialog_runs);
    if (r.dialog_runs) {
      EXPECT_EQ(b.dialog.shown_id, "shown");
      EXPECT_EQ(b.dialog.shown_password, "stored");
    }
    EXPECT_EQ(suite_test::file_exists(b.temp + "qtv_upload.htm"), r.pages);
    EXPECT_EQ(suite_test::file_exists(b.temp + "qtv_thumbnail.htm"), r.pages);
    if (r.message == -1) {
      ASSERT_EQ(b.prompter.prompts.size(), 1u);
      EXPECT_NE(b.prompter.prompts[0].text.find("Album Server"), std::string::npos);
    } else {
      EXPECT_TRUE(b.prompter.prompts.empty());
    }
    // A successful upload saves the dialog's new login in the secret store and writes both pages
    // 0600. Its last start opens the connect page.
    if (r.pages) {
      EXPECT_EQ(b.secrets.secrets["id"], "pw");
      EXPECT_EQ(ModeOf(b.temp + "qtv_upload.htm"), 0600u);
      EXPECT_EQ(ModeOf(b.temp + "qtv_thumbnail.htm"), 0600u);
      ASSERT_FALSE(b.launcher.calls.empty());
      EXPECT_TRUE(b.launcher.calls.back().is_open);
      EXPECT_EQ(b.launcher.calls.back().target, b.temp + "qtv_connect.htm");
    }
  }
}

// With a runtime folder, the pages that carry the password are made in its
// private subfolder, where the connect page and the upload page link them;
// nothing holding the password lies in the temporary folder, and the
// cleaner removes the pages from both folders.
TEST(PublishUpload, PagesWithThePasswordLieInTheRuntimeFolder) {
  Bench b;
  // A private runtime folder. GetSecretPageFolder must create a 0700 subfolder in it and return
  // that subfolder with a trailing separator.
  const std::string run = b.f.dir / "run";
  ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
  b.folders.runtime_dir = run;
  const std::string pages = GetSecretPageFolder(b.folders);
  ASSERT_EQ(pages, run + "/tovra-pages/");
  EXPECT_EQ(ModeOf(run + "/tovra-pages"), 0700u);
  // The command and the wizard get the same page folder, so the connect page written during image
  // output links to where the upload writes.
  b.seams.upload_folder = pages;
  b.wizard->upload_folder = pages;
  b.f.Add("Sea");
  b.prompter.answers = {PromptAnswer::no};
  PublishCommands cmd(b.state, b.seams);
  cmd.OnSaveImages(b.Doc(), b.programs);
  ASSERT_TRUE(b.state.upload_ready);
  b.profile.write_string("Options", "Album Server", "http://127.0.0.1:9");
  b.dialog.id = "id";
  b.dialog.password = "secret-pw";
  cmd.OnUploadToAlbum();

  // Both pages hold the password unencoded, since "secret-pw" has only unreserved characters.
  // Neither page exists in the temporary folder.
  for (const char* name : {"qtv_upload.htm", "qtv_thumbnail.htm"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ModeOf(pages + name), 0600u);
    EXPECT_NE(suite_test::read_text(pages + name).find("password=secret-pw"), std::string::npos);
    EXPECT_FALSE(suite_test::file_exists(b.temp + name));
  }
  EXPECT_NE(suite_test::read_text(b.temp + "qtv_connect.htm").find(pages + "qtv_upload.htm"),
            std::string::npos);
  EXPECT_NE(suite_test::read_text(pages + "qtv_upload.htm").find(pages + "qtv_thumbnail.htm"),
            std::string::npos);
  // Scans every file under the temporary folder, so the password can lie in none of them.
  for (const auto& e : fs::recursive_directory_iterator(b.temp))
    EXPECT_EQ(suite_test::read_text(e.path().string()).find("secret-pw"), std::string::npos) << e.path();

  // A leftover in the temporary folder (written there before) and this
  // run's pages go with the cleaner.
  ASSERT_TRUE(suite_test::write_file(b.temp + "qtv_upload.htm", "leftover"));
  {
    // With both folders, the cleaner clears the temporary folder's leftover and the subfolder's
    // pages at once, and the subfolder's page again when it ends.
    UploadPageCleaner cleaner(b.temp, pages);
    EXPECT_FALSE(suite_test::file_exists(b.temp + "qtv_upload.htm"));
    EXPECT_FALSE(suite_test::file_exists(pages + "qtv_upload.htm"));
    EXPECT_FALSE(suite_test::file_exists(pages + "qtv_thumbnail.htm"));
    ASSERT_TRUE(FillUploadPage(b.temp + "qtv_upload_d.htm", pages + "qtv_upload.htm", "p"));
  }
  EXPECT_FALSE(suite_test::file_exists(pages + "qtv_upload.htm"));

  // A runtime folder whose subfolder cannot be made safe: the temporary
  // folder, as without one.
  ASSERT_EQ(rmdir((run + "/tovra-pages").c_str()), 0);
  // The subfolder replaced by a link to the temporary folder is not used. The result falls back to
  // the temporary folder, just as with no runtime folder at all.
  ASSERT_EQ(symlink(b.temp.c_str(), (run + "/tovra-pages").c_str()), 0);
  EXPECT_EQ(GetSecretPageFolder(b.folders), b.temp);
  b.folders.runtime_dir.clear();
  EXPECT_EQ(GetSecretPageFolder(b.folders), b.temp);
}

TEST(PublishUpload, FailedOpenerGives135WithoutIcon) {
  Bench b;
  b.f.Add("Sea");
  b.prompter.answers = {PromptAnswer::no};
  PublishCommands cmd(b.state, b.seams);
  cmd.OnSaveImages(b.Doc(), b.programs);
  b.profile.write_string("Options", "Album Server", "http://127.0.0.1:9");
  b.dialog.id = "id";
  b.dialog.password = "pw";
  // A launcher result of 0 makes the start fail, which shows a single 135 prompt with no icon.
  b.launcher.result = 0;
  b.prompter.prompts.clear();
  cmd.OnUploadToAlbum();
  ASSERT_EQ(b.PromptIds(), std::vector<int>{135});
  EXPECT_EQ(b.prompter.prompts[0].icon, PromptIcon::none);
}

// ---------------------------------------------------------------- sends

struct RecorderBench : Bench {
  // Installs the argument recorder as both the editor and the tool. It switches the seams to a
  // real process launcher so that the programs actually run and report their arguments.
  RecorderBench() {
    editor = f.dir / "editor";
    tool = f.dir / "tool";
    testing_support::install_recorder(ARG_RECORDER, editor);
    testing_support::install_recorder(ARG_RECORDER, tool);
    programs.page_editor = editor;
    programs.photo_tool = tool;
    seams.launcher = &real;
  }
  // Reads one report from the recorder. A failed read fails the test instead of returning partial
  // arguments.
  std::vector<std::string> Args(const std::string& program) {
    bool ok = false;
    std::vector<std::string> args = testing_support::read_recorded_args(program, ok);
    EXPECT_TRUE(ok) << program;
    return args;
  }
  std::string editor, tool;
  platform::ProcessLauncher real;
};

TEST(PublishSend, PageEditorTakesOnePhoto) {
  RecorderBench b;
  CPhotoItem* sea = b.f.Add("Sea");
  CPhotoItem* hill = b.f.Add("Hill");
  b.selected = {sea, hill};
  PublishCommands cmd(b.state, b.seams);
  // Two selected photos give 188 and write nothing to the temporary folder.
  cmd.OnSendToPageEditor(b.Doc(), b.programs);
  EXPECT_EQ(b.PromptIds(), std::vector<int>{188});
  EXPECT_TRUE(suite_test::list_folder(b.temp).empty());

  // Sea twice: Sea.gif, then Sea1.gif, each as ["/i", path].
  b.selected = {sea};
  // The second send of the same photo does not overwrite Sea.gif but takes the next free name,
  // Sea1.gif.
  cmd.OnSendToPageEditor(b.Doc(), b.programs);
  EXPECT_EQ(b.Args(b.editor), (std::vector<std::string>{"/i", b.temp + "Sea.gif"}));
  cmd.OnSendToPageEditor(b.Doc(), b.programs);
  EXPECT_EQ(b.Args(b.editor), (std::vector<std::string>{"/i", b.temp + "Sea1.gif"}));
  EXPECT_GT(fs::file_size(b.temp + "Sea1.gif"), 0u);
}

TEST(PublishSend, PhotoToolTakesEachPhotoAsOneArgument) {
  RecorderBench b;
  // A name with quotes and a dash must reach the tool as one argument. Both the file and the
  // argument keep the name as written.
  CPhotoItem* quoted = b.f.Add("a\" -x \"b");
  CPhotoItem* hill = b.f.Add("Hill");
  b.selected = {quoted, hill};
  PublishCommands(b.state, b.seams).OnSendToPhotoTool(b.Doc(), b.programs);
  EXPECT_TRUE(b.prompter.prompts.empty());
  // Two detached starts share one FIFO: their reports may come in either
  // order, and both may arrive in one read. Each report is ["/i", path].
  std::vector<std::string> flat = b.Args(b.tool);
  // When the first read holds only one report, a second read brings the other.
  if (flat.size() < 4) {
    std::vector<std::string> more = b.Args(b.tool);
    flat.insert(flat.end(), more.begin(), more.end());
  }
  ASSERT_EQ(flat.size(), 4u);
  // Pairs the arguments by start and sorts both sides, so the order of the two starts does not
  // matter.
  std::vector<std::vector<std::string>> got = {{flat[0], flat[1]}, {flat[2], flat[3]}};
  std::sort(got.begin(), got.end());
  std::vector<std::vector<std::string>> want = {{"/i", b.temp + "Hill.gif"},
                                                {"/i", b.temp + "a\" -x \"b.gif"}};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
  EXPECT_TRUE(suite_test::file_exists(b.temp + "a\" -x \"b.gif"));
  EXPECT_TRUE(suite_test::file_exists(b.temp + "Hill.gif"));
}

TEST(PublishSend, JSkyPngAndFailures) {
  // J-Sky sends a PNG, not a GIF.
  Bench b(DEVICE_JSKY, 120, 160);
  CPhotoItem* sea = b.f.Add("Sea");
  b.selected = {sea};
  b.programs.photo_tool = "/opt/tool";
  // The start fails here, so 182 is shown after one attempted start with the usual "/i" and path.
  b.launcher.result = 0;
  PublishCommands cmd(b.state, b.seams);
  cmd.OnSendToPhotoTool(b.Doc(), b.programs);
  EXPECT_EQ(b.PromptIds(), std::vector<int>{182});
  ASSERT_EQ(b.launcher.calls.size(), 1u);
  EXPECT_EQ(b.launcher.calls[0].args, (std::vector<std::string>{"/i", b.temp + "Sea.png"}));

  // A picture that cannot be written: 172 and no start.
  b.prompter.prompts.clear();
  b.launcher.calls.clear();
  // A missing temporary folder makes the picture unwritable. A new command object over the changed
  // seams shows 172 and starts nothing.
  b.seams.temp_folder = b.f.dir / "missing/";
  PublishCommands(b.state, b.seams).OnSendToPhotoTool(b.Doc(), b.programs);
  EXPECT_EQ(b.PromptIds(), std::vector<int>{172});
  EXPECT_TRUE(b.launcher.calls.empty());
}

TEST(PublishFileTransfer, OnlyAnExecutableVantra) {
  RecorderBench b;
  const std::string folder = b.f.dir / "corvel/";
  fs::create_directories(folder + "bin");
  // FileTransferProgram appends the program's name under "bin" to the given folder, and an empty
  // folder gives an empty path. Each is_executable_file check below is false for a missing file
  // and for a non-executable text file, and true only once the recorder is installed.
  b.programs.file_transfer = FileTransferProgram(folder);
  EXPECT_EQ(b.programs.file_transfer, folder + "bin/vantra");
  EXPECT_EQ(FileTransferProgram(""), "");
  EXPECT_FALSE(platform::is_executable_file(b.programs.file_transfer));
  ASSERT_TRUE(suite_test::write_file(b.programs.file_transfer, "not a program"));
  EXPECT_FALSE(platform::is_executable_file(b.programs.file_transfer));
  fs::remove(b.programs.file_transfer);
  testing_support::install_recorder(ARG_RECORDER, b.programs.file_transfer);
  EXPECT_TRUE(platform::is_executable_file(b.programs.file_transfer));

  b.state.last_output_folder = b.f.out();
  // The last output folder is passed as the only argument, and with none set the program starts
  // with no arguments.
  PublishCommands(b.state, b.seams).OnFileTransfer(b.programs);
  EXPECT_EQ(b.Args(b.programs.file_transfer), std::vector<std::string>{b.f.out()});
  b.state.last_output_folder.clear();
  PublishCommands(b.state, b.seams).OnFileTransfer(b.programs);
  EXPECT_EQ(b.Args(b.programs.file_transfer), std::vector<std::string>{});
}

}  // namespace
