// app_start.h - the start-up steps both image programs take the same way
// in their InitInstance: the single-instance claim, the profile with its
// recent files, the seams made when none was handed in (the prompter, the
// help window and its router) and the main window's first show. Each
// program keeps its own steps (its paths, frame, document and commands) and
// calls these in its own order.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

class QWidget;

namespace platform {
class HelpDisplay;
class HelpRouter;
class KeyStore;
class Launcher;
class Profile;
class Prompter;
class SingleInstance;
struct UserFolders;
}  // namespace platform

namespace ui {

class CFrameBase;
class CRecentFileList;
struct CommandLine;

// The seam handed in, or, when none was, one that `make` builds and the
// program owns.
template <class Seam, class Owned, class Make>
void UseOrMake(Seam*& seam, std::unique_ptr<Owned>& own, Make make) {
  if (seam) return;
  own = make();
  seam = own.get();
}

// The single-instance test: null when a running instance took the
// command line's image list (or is starting and holds the lock), so this
// start ends; else the instance the main window listens on.
std::unique_ptr<platform::SingleInstance> ClaimFirstStart(const platform::UserFolders& folders,
                                                          const char* instance_name, const CommandLine& cmd,
                                                          std::chrono::milliseconds hand_over_wait);

// The program's profile (registry key and profile name from its string
// table) and its recent-file list, read.
void OpenUserProfile(platform::KeyStore& store, const std::string& registry_key,
                     const std::string& profile_name, std::unique_ptr<platform::Profile>& profile,
                     std::unique_ptr<CRecentFileList>& recent);

// The prompter handed in, or a Qt message box titled `title` over the
// frame; the frame asks its own questions through the same one.
void UseFramePrompter(CFrameBase& frame, const QString& title, platform::Prompter*& prompter,
                      std::unique_ptr<platform::Prompter>& own);

// The program's string table as the help router reads it.
struct StringTable {
  bool (*has)(int id) = nullptr;
  std::string_view (*load)(int id) = nullptr;
};

// The help display handed in, or the help window owned by `owner`; and the
// router over it for the help file beside the program file, whose pop-up
// texts come from the program's string table.
std::unique_ptr<platform::HelpRouter> MakeProgramHelp(platform::HelpDisplay*& display,
                                                      std::unique_ptr<platform::HelpDisplay>& own,
                                                      platform::Launcher& launcher, QWidget* owner,
                                                      platform::Prompter& prompter,
                                                      const std::string& program_file, StringTable strings);

// The main window's first show, after its placement was applied: it
// listens for later starts, shows, opens the welcome window where the
// profile asks for it, and brings its commands' state up to date.
void ShowFrameAtStart(CFrameBase& frame, platform::SingleInstance* instance);

}  // namespace ui
