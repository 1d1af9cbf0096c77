// app_start.cpp - the start-up steps both image programs share: the claim,
// the profile, the prompter, the help and the first show.
#include "app_start.h"

#include <optional>

#include "command_line.h"
#include "frame_base.h"
#include "help_router.h"
#include "help_viewer.h"
#include "key_store.h"
#include "qt_prompter.h"
#include "recent_file_list.h"
#include "single_instance.h"
#include "user_folders.h"

namespace ui {

std::unique_ptr<platform::SingleInstance> ClaimFirstStart(const platform::UserFolders& folders,
                                                          const char* instance_name, const CommandLine& cmd,
                                                          std::chrono::milliseconds hand_over_wait) {
  // The instance is built over the instance folders and the program's name.
  auto instance = std::make_unique<platform::SingleInstance>(folders.instance_folder_paths(), instance_name);
  // The hand-over carries the command line's list flag and path to a running instance; any result
  // but first drops the new instance and returns null.
  if (platform::ClaimInstance(*instance, platform::HandOver{cmd.list_flag, cmd.list_path}, hand_over_wait) !=
      platform::Claim::first)
    return nullptr;
  // Ownership passes to the caller, whose main window listens on it.
  return instance;
}

void OpenUserProfile(platform::KeyStore& store, const std::string& registry_key,
                     const std::string& profile_name, std::unique_ptr<platform::Profile>& profile,
                     std::unique_ptr<CRecentFileList>& recent) {
  // The profile is made first because the recent list is built over it and must not outlive it.
  profile = std::make_unique<platform::Profile>(store, registry_key, profile_name);
  recent = std::make_unique<CRecentFileList>(*profile);
  // The list starts with the entries stored in the profile.
  recent->ReadList();
}

void UseFramePrompter(CFrameBase& frame, const QString& title, platform::Prompter*& prompter,
                      std::unique_ptr<platform::Prompter>& own) {
  // The factory runs only when no prompter was handed in; own then keeps it alive.
  UseOrMake(prompter, own, [&] { return std::make_unique<QtPrompter>(title, &frame); });
  // The frame gets the same prompter in either case.
  frame.SetPrompter(prompter);
}

std::unique_ptr<platform::HelpRouter> MakeProgramHelp(platform::HelpDisplay*& display,
                                                      std::unique_ptr<platform::HelpDisplay>& own,
                                                      platform::Launcher& launcher, QWidget* owner,
                                                      platform::Prompter& prompter,
                                                      const std::string& program_file, StringTable strings) {
  UseOrMake(display, own, [&] {
    // A made viewer is owned by own and attached to owner through SetOwner.
    auto viewer = std::make_unique<HelpViewer>(launcher);
    viewer->SetOwner(owner);
    return viewer;
  });
  // The help file's path is derived from the program file's path.
  return std::make_unique<platform::HelpRouter>(*display, prompter,
                                                platform::help_file_for_program(program_file),
                                                [strings](uint32_t id) -> std::optional<std::string> {
                                                  // An id the table lacks gives no text rather than an
                                                  // empty one.
                                                  if (!strings.has(static_cast<int>(id))) return std::nullopt;
                                                  return std::string(strings.load(static_cast<int>(id)));
                                                });
}

void ShowFrameAtStart(CFrameBase& frame, platform::SingleInstance* instance) {
  // Listening starts before the window shows; the command states are refreshed last, after the
  // welcome window.
  frame.StartListening(instance);
  frame.show();
  frame.ShowNaviBarAtStart();
  frame.UpdateCommandUI();
}

}  // namespace ui
