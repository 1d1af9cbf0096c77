// wiz-tool - the wizard cores from a shell, for checks: stamp an image and
// write its removal program, test and remove a stamp, register, list,
// delete, embed and extract labels, write the label-extraction program.
// Folders and stores are the user's (XDG folders from the environment),
// the family folder is the one above this program's bin/. The last line
// printed is the result code and its text; the exit status is 0 on success.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "base_file.h"
#include "extract_program.h"
#include "identity_store.h"
#include "key_store.h"
#include "label_wizard.h"
#include "rwm_profile.h"
#include "user_folders.h"
#include "utilities.h"
#include "vwm_profile.h"
#include "wizard_files.h"

namespace {

using sigilo::CRWMProfile;
using sigilo::CVWMDProfile;
using sigilo::CVWMProfile;
using sigilo::LabelFields;
using sigilo::VwmResult;

constexpr const char kUsage[] =
    "usage: wiz-tool stamp SRC.jpg OUT.jpg\n"
    "       wiz-tool stamped IMAGE.jpg\n"
    "       wiz-tool remove STAMPED.jpg OUT.jpg\n"
    "       wiz-tool label add TITLE NUMBER [--date YYYY/MM/DD] "
    "[--name|--address|--tel|--url|--mail|--comment TEXT]...\n"
    "       wiz-tool label list\n"
    "       wiz-tool label delete TITLE\n"
    "       wiz-tool label embed TITLE IMAGE.bmp\n"
    "       wiz-tool label extract IMAGE.bmp\n"
    "       wiz-tool extractor OUT.exe\n";

struct Env {
  platform::UserFolders folders = platform::UserFolders::from_environment();
  platform::IniMachineStore machine;
  platform::FileKeyStore store{folders.profile_store_path()};
  platform::Profile profile{store, "Tovra\\Corvel\\7.0", "Sigilo２"};
  platform::FileIdentityStore identity{folders.identity_store_folder()};
  sigilo::WizardPlaces places;

  Env() {
    places.install_folder = GetInstallFolder(machine, folders.program_file);
    places.documents_folder = GetMyDocumentsFolder(folders, places.install_folder);
    places.app_data_folder = GetAppDataFolder(folders, places.install_folder);
    places.temp_folder = GetTempFolder(folders);
  }
};

int finish(int code, const std::string& text, bool ok) {
  std::printf("%d %s\n", code, text.c_str());
  if (ok) return 0;
  // Standard output keeps the list's line; the reason goes where a failing
  // program says it.
  std::fprintf(stderr, "wiz-tool: %s (code %d)\n", text.c_str(), code);
  return 1;
}

// A stamp or removal run's result in its list's words: a stamped picture
// (with its remarks) or a restored one is a success.
int finish_stamp(VwmResult r) {
  return finish(sigilo::CodeOf(r), CVWMProfile::GetResultText(r), sigilo::IsStampDone(r));
}
int finish_removal(VwmResult r) {
  return finish(sigilo::CodeOf(r), CVWMDProfile::GetResultText(r), r == VwmResult::done);
}

// Says on standard error which of the names is a symbolic link, for a
// name problem that is not the source's name.
void tell_links(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    struct stat st {};
    if (lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      std::fprintf(stderr, "wiz-tool: %s %s\n", name.c_str(), base_write_result_text(BASE_WRITE_LINK));
  }
}

// Why `path` cannot be read ("" when it can): a missing file, a folder or
// other non-file, a file this user may not read.
std::string read_problem(const std::string& path) {
  int fd = -1;
  const int r = base_open_read(path.c_str(), &fd);
  if (r == BASE_READ_OK) {
    ::close(fd);
    return {};
  }
  if (r == BASE_READ_NOT_FILE) return "is not a file that can be read";
  return std::string("cannot be read: ") + std::strerror(errno);
}

// Names on standard error the file a result is about, with the reason the
// file layer gave.
void tell(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "wiz-tool: %s: %s\n", path.c_str(), reason.c_str());
}

// The folder of a path, as the folder lock takes it ("." for a bare name).
std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The wizard's way: the source copied into a temporary file beside OUT,
// stamped there, and moved into place together with its removal program.
int stamp(Env& env, const std::string& src, const std::string& out) {
  CVWMProfile vwm(env.profile, env.places);
  // A source that cannot be read is the picture's problem, not the output's.
  if (const std::string problem = read_problem(src); !problem.empty()) {
    tell(src, problem);
    return finish_stamp(VwmResult::cannot_open);
  }
  std::string work = sigilo::make_temp_for(out);
  if (work.empty()) {
    tell(out, std::string(base_write_result_text(BASE_WRITE_CANNOT_CREATE)) + ": " + std::strerror(errno));
    return finish_stamp(VwmResult::write_failed);
  }
  if (!CopyFileBlocks(src, work, nullptr)) {
    const int err = errno;
    DeleteFileForce(work);
    tell(out, std::string("cannot be written: ") + std::strerror(err ? err : EIO));
    return finish_stamp(VwmResult::write_failed);
  }
  std::string program;
  const VwmResult r = vwm.StampInto(work, out, program, GetImageFileName(src));
  const int err = errno;
  if (r == VwmResult::bad_name) tell_links({out});
  if (r == VwmResult::bad_program_name) tell_links({GetCompanionExePath(out)});
  if (r == VwmResult::folder_lock)
    tell(folder_of(out), std::string("cannot be locked: ") + std::strerror(err));
  if (!program.empty()) std::printf("%s\n", program.c_str());
  return finish_stamp(r);
}

int stamped(Env& env, const std::string& image) {
  CVWMDProfile vwmd(env.profile, env.places);
  int answer = vwmd.IsStamped(image);
  if (answer == 1 || answer == 0) {
    std::printf("%d\n", answer);
    if (answer == 0) std::fprintf(stderr, "wiz-tool: %s: no stamp found\n", image.c_str());
    return answer == 1 ? 0 : 1;
  }
  // The one other answer: no usable removal program.
  return finish_removal(VwmResult::no_removal_program);
}

int remove_stamp(Env& env, const std::string& image, const std::string& out) {
  CVWMDProfile vwmd(env.profile, env.places);
  std::string work = sigilo::make_temp_for(out);
  if (work.empty()) return finish_removal(VwmResult::write_failed);
  VwmResult r = vwmd.RemoveStamp(image, work);
  if (r != VwmResult::done) {
    DeleteFileForce(work);
    return finish_removal(r);
  }
  int moved = sigilo::replace_with_temp(work, out);
  if (moved == BASE_WRITE_LINK) {
    tell_links({out});
    r = VwmResult::bad_name;
  } else if (moved != BASE_WRITE_OK) {
    r = VwmResult::write_failed;
  }
  return finish_removal(r);
}

void print_label(const std::string& title, const LabelFields& f) {
  std::printf("%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", title.c_str(), f.number.c_str(), f.date.c_str(),
              f.name.c_str(), f.address.c_str(), f.tel.c_str(), f.url.c_str(), f.mail.c_str(),
              f.comment.c_str());
}

int label(Env& env, const std::vector<std::string>& a) {
  CRWMProfile rwm(env.profile, env.identity, env.places);
  const std::string& what = a[0];
  if (what == "add" && a.size() >= 3 && a.size() % 2 == 1) {
    // The new-label page's rule and answers: the title as typed, the texts
    // given here as the page's checked fields.
    sigilo::NewLabel label;
    label.typed_title = a[1];
    label.number = a[2];
    label.date = sigilo::format_date(sigilo::today_local());
    struct Option {
      const char* name;
      int field;  // -1: the date
    } options[] = {{"--date", -1},
                   {"--name", sigilo::kFieldName},
                   {"--address", sigilo::kFieldAddress},
                   {"--tel", sigilo::kFieldTel},
                   {"--url", sigilo::kFieldUrl},
                   {"--mail", sigilo::kFieldMail},
                   {"--comment", sigilo::kFieldComment}};
    for (size_t i = 3; i < a.size(); i += 2) {
      bool known = false;
      for (const Option& o : options) {
        if (a[i] != o.name) continue;
        known = true;
        if (o.field < 0) {
          label.date = a[i + 1];
        } else {
          label.checked[o.field] = true;
          label.texts[o.field] = a[i + 1];
        }
      }
      if (!known) {
        std::fputs(kUsage, stderr);
        return 2;
      }
    }
    if (!rwm.EnsureUserGuid()) return finish(0, sigilo::kRwmReadFailed, false);
    std::string title;
    int write_result = BASE_WRITE_OK;
    const sigilo::LabelCheck check = sigilo::RegisterLabel(rwm, label, title, &write_result);
    if (!check.ok()) {
      // A link at the label file's name is taken; say which.
      const std::string trimmed = sigilo::TrimLabelTitle(a[1]);
      struct stat st {};
      if (!trimmed.empty() && sigilo::LabelTitleUsable(trimmed) &&
          lstat(rwm.LabelPath(trimmed).c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        write_result = BASE_WRITE_LINK;
      if (write_result == BASE_WRITE_LINK)
        std::fprintf(stderr, "wiz-tool: %s %s\n", rwm.LabelPath(trimmed).c_str(),
                     base_write_result_text(BASE_WRITE_LINK));
      else if (write_result != BASE_WRITE_OK)
        tell(rwm.LabelPath(trimmed), base_write_result_text(write_result));
      return finish(0, check.text, false);
    }
    std::printf("%s\n", rwm.LabelPath(title).c_str());
    return finish(1, "作成完了", true);
  }
  if (what == "list" && a.size() == 1) {
    std::vector<std::string> names;
    ListFilesByExt(names, rwm.LabelFolder(), "qzt");
    int count = 0;
    for (const std::string& name : names) {
      LabelFields f;
      if (!rwm.ReadLabelFile(rwm.LabelFolder() + "/" + name, f)) continue;
      print_label(GetImageFileTitle(name), f);
      ++count;
    }
    std::printf("%d\n", count);
    return 0;
  }
  if (what == "delete" && a.size() == 2) {
    // The registered label the title names (without regard to ASCII case);
    // a stray file or a link of that name is no label and stays.
    const std::string title = sigilo::FindLabelTitle(rwm, a[1]);
    if (title.empty()) {
      std::printf("1\n");
      std::fprintf(stderr, "wiz-tool: label %s is not registered\n", a[1].c_str());
      return 1;
    }
    bool gone = sigilo::DeleteLabel(rwm, title);
    if (gone) std::printf("%s\n", rwm.LabelPath(title).c_str());
    std::printf("%d\n", gone ? 0 : 1);
    if (!gone) std::fprintf(stderr, "wiz-tool: label %s could not be deleted\n", title.c_str());
    return gone ? 0 : 1;
  }
  if (what == "embed" && a.size() == 3) {
    const std::string title = sigilo::FindLabelTitle(rwm, a[1]);
    if (title.empty()) {
      std::fprintf(stderr, "wiz-tool: label %s is not registered\n", a[1].c_str());
      return finish(1, sigilo::kRwmNoSuchLabel, false);
    }
    const std::string path = rwm.LabelPath(title);
    if (!rwm.ReadLabelFile(path, rwm.m_label)) {
      const std::string problem = read_problem(path);
      tell(path,
           problem.empty() ? "is no label file of this user (its check value does not match)" : problem);
      return finish(1, sigilo::kRwmReadFailed, false);
    }
    int code = rwm.EmbedLabel(a[2]);
    return finish(code, CRWMProfile::GetResultText(code, 1), code == 0);
  }
  if (what == "extract" && a.size() == 2) {
    std::string title;
    LabelFields f;
    int code = rwm.ExtractLabel(a[1], title, f);
    if (code == 0) print_label(title, f);
    return finish(code, CRWMProfile::GetResultText(code, 0), code == 0);
  }
  std::fputs(kUsage, stderr);
  return 2;
}

int extractor(Env& env, const std::string& target) {
  CRWMProfile rwm(env.profile, env.identity, env.places);
  constexpr const char* kFailed = "ｱﾌﾟﾘｹｰｼｮﾝの作成に失敗しました。";
  if (!rwm.EnsureUserGuid() || !rwm.LoadOwnerKey()) {
    tell(env.folders.identity_store_folder(), "the identity cannot be read or made");
    return finish(1, kFailed, false);
  }
  int write_result = BASE_WRITE_OK;
  bool ok = sigilo::BuildExtractProgram(rwm, env.places.extract_stub(), rwm.LabelFolder(), rwm.m_ownerKey,
                                        sigilo::today_local(), target, &write_result);
  const int err = errno;
  if (write_result == BASE_WRITE_LINK) {
    std::fprintf(stderr, "wiz-tool: %s %s\n", target.c_str(), base_write_result_text(write_result));
    return finish(1, sigilo::kExtractProgramLinkName, false);
  }
  if (!ok) {
    // The write's own reason, or what stood in its way before it began.
    std::vector<std::string> labels;
    if (write_result != BASE_WRITE_OK)
      tell(target, std::string(base_write_result_text(write_result)) + ": " + std::strerror(err ? err : EIO));
    else if (const std::string problem = read_problem(env.places.extract_stub()); !problem.empty())
      tell(env.places.extract_stub(), problem);
    else if (!ListFilesByExt(labels, rwm.LabelFolder(), "qzt"))
      tell(rwm.LabelFolder(), std::string("cannot be read: ") + std::strerror(errno ? errno : ENOENT));
    else if (labels.empty())
      tell(rwm.LabelFolder(), "holds no label");
    else
      tell(target, "the labels do not fit in the program");
    return finish(1, kFailed, false);
  }
  return finish(0, GetImageFileName(target) + "のファイルを作成しました。", true);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  if (a.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  Env env;
  const std::string& cmd = a[0];
  if (cmd == "stamp" && a.size() == 3) return stamp(env, a[1], a[2]);
  if (cmd == "stamped" && a.size() == 2) return stamped(env, a[1]);
  if (cmd == "remove" && a.size() == 3) return remove_stamp(env, a[1], a[2]);
  if (cmd == "label" && a.size() >= 2) return label(env, std::vector<std::string>(a.begin() + 1, a.end()));
  if (cmd == "extractor" && a.size() == 2) return extractor(env, a[1]);
  std::fputs(kUsage, stderr);
  return 2;
}
