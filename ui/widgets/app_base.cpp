// app_base.cpp - the application objects' shared part: claim, profile,
// recent files, prompter, pages and first show.
#include "app_base.h"

#include "help_key_filter.h"

#include "command_line.h"
#include "frame_base.h"
#include "help_display.h"
#include "help_router.h"
#include "file_chooser.h"
#include "key_store.h"
#include "prompter.h"
#include "qt_text.h"
#include "recent_file_list.h"
#include "utilities.h"

namespace ui {

CAppBase::CAppBase(const AppStrings& strings) : strings_(strings) {}

CAppBase::~CAppBase() = default;

bool CAppBase::ClaimFirstStart(const char* instance_name, const CommandLine& cmd) {
  const AppServicesBase& s = services();
  // instance_ is null when another instance took over, and the bool result follows from it.
  instance_ = ui::ClaimFirstStart(s.folders, instance_name, cmd, s.hand_over_wait);
  return instance_ != nullptr;
}

void CAppBase::OpenProfile(const CommandLine& cmd) {
  // Both ids are loaded from the string table here; OpenUserProfile fills profile_ and recent_ and
  // reads the list.
  OpenUserProfile(*services().user_store, LoadText(strings_.profile.key), LoadText(strings_.profile.title),
                  profile_, recent_);
  // Until this runs, use_icon_menu_ keeps its default of true.
  use_icon_menu_ = cmd.use_icon_menu;
}

FrameServices CAppBase::frame_services() {
  FrameServices fs;
  // The frame borrows profile_, which is null before OpenProfile.
  fs.profile = profile_.get();
  fs.colors = services().colors;
  fs.use_icon_menu = use_icon_menu_;
  return fs;
}

void CAppBase::UseFramePrompter() {
  // main_frame() is dereferenced, so the frame must exist; a null prompter in services is replaced
  // by one that own_prompter_ owns.
  ui::UseFramePrompter(*main_frame(), qs(LoadText(strings_.profile.title)), services().prompter,
                       own_prompter_);
}

void CAppBase::MakeHelpRouter() {
  AppServicesBase& s = services();
  help_key_filter_ = std::make_unique<HelpKeyFilter>();
  // *s.prompter is dereferenced, so UseFramePrompter must run first when no prompter was handed
  // in.
  help_router_ = MakeProgramHelp(s.help_display, own_help_display_, *s.launcher, main_frame(), *s.prompter,
                                 s.folders.program_file, strings_.table);
}

void CAppBase::OnHelp() {
  // The main window's id is passed as the help context number.
  help_router_->ShowHelp(static_cast<uint32_t>(main_frame()->main_id()), platform::HelpCommand::context);
}

// Id 0 with the finder command opens the help file's default page.
void CAppBase::OnHelpFinder() { help_router_->ShowHelp(0, platform::HelpCommand::finder); }

void CAppBase::ShowFrame() { ShowFrameAtStart(*main_frame(), instance_.get()); }

void CAppBase::RecentFilesChanged() {
  // Does nothing until both the frame and the recent list exist.
  if (main_frame() && recent_) main_frame()->SetRecentFiles(recent_->entries());
}

void CAppBase::OpenPage(const std::string& page) {
  platform::Prompter& prompter = *services().prompter;
  if (!FileExists(page)) {
    prompter.message(strings_.pages.not_found,
                     platform::format_message(LoadText(strings_.pages.not_found), {page}));
    return;
  }
  if (ShellOpenFile(*services().launcher, page)) return;
  prompter.message(strings_.pages.no_browser, LoadText(strings_.pages.no_browser));
}

void CAppBase::OnHelpHomePage() {
  const AppServicesBase& s = services();
  // The page name is appended straight to the install folder.
  OpenPage(GetInstallFolder(*s.machine_store, s.folders.program_file) + LoadText(strings_.pages.home));
}

void CAppBase::OnHelpSupport() {
  const AppServicesBase& s = services();
  OpenPage(GetInstallFolder(*s.machine_store, s.folders.program_file) + LoadText(strings_.pages.support));
}

std::optional<CommandState> CAppBase::QueryCommand(unsigned id) {
  // Ids in the kSize slots from ID_FRAME_MRU_FILE1 belong here: ID_FRAME_MRU_FILE1 + 2 gives i =
  // 2, enabled only while the list holds at least 3 entries.
  if (id < ID_FRAME_MRU_FILE1 || id >= ID_FRAME_MRU_FILE1 + CRecentFileList::kSize) return std::nullopt;
  const size_t i = id - ID_FRAME_MRU_FILE1;
  return CommandState{recent_ && i < recent_->entries().size()};
}

bool CAppBase::Handle(unsigned id, bool run) {
  if (id < ID_FRAME_MRU_FILE1 || id >= ID_FRAME_MRU_FILE1 + CRecentFileList::kSize) return false;
  // Asked without run, any slot in range reports a handler, even one past the list's end.
  if (!run) return true;
  const int i = static_cast<int>(id - ID_FRAME_MRU_FILE1);
  // The path is copied because Remove below changes the list.
  const std::string path = recent_->entries()[static_cast<size_t>(i)];
  // A file the document refuses leaves the list.
  if (!OpenDocumentFile(path)) {
    recent_->Remove(i);
    // Sends the shortened list to the frame.
    RecentFilesChanged();
  }
  return true;
}

}  // namespace ui
