// help_router.h - where a program's help requests go.
//
// The help file is the program's path with ".chm" added. A context request
// shows the context's page; when no window shows, the default topic is asked
// for twice. A pop-up request shows the string of that id, when the program
// has one, at the given point. A help file that does not exist gets the
// missing-help message, one that is there but shows nothing (damaged, cut
// short, empty, pages that are not text) the cannot-read message; nothing
// else happens then.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "help_display.h"
#include "prompter.h"

namespace platform {

// The commands of a help request.
enum class HelpCommand : uint32_t {
  context = 0x0001,        // HELP_CONTEXT: the page of a context id
  quit = 0x0002,           // HELP_QUIT
  index = 0x0003,          // HELP_INDEX (HELP_CONTENTS)
  context_popup = 0x0008,  // HELP_CONTEXTPOPUP: the id's string as a pop-up
  finder = 0x000B,         // HELP_FINDER
};

// The help-id base of commands: the frame sends 0x20000 + command id, the
// router gets the id with the base taken off.
inline constexpr uint32_t kHelpCommandBase = 0x20000;

// The message for a help file that does not exist ("%s" is the path).
inline constexpr const char* kMissingHelpText = "ヘルプファイルが見つかりません。\n%s";
// The message for a help file that is there but cannot be read.
inline constexpr const char* kUnreadableHelpText =
    "ヘルプファイルを読み込めません。ファイルが壊れている可能性があります。\n%s";
std::string missing_help_message(const std::string& file);
std::string unreadable_help_message(const std::string& file);
// Whether a help file is there: a regular file (through links).
bool help_file_exists(const std::string& file);
// The message for a help file no window could show: missing when it is not
// there, else cannot be read.
std::string help_failure_message(const std::string& file);

// The help file of a program: its path with ".chm" added.
std::string help_file_for_program(const std::string& program_path);

class HelpRouter {
 public:
  using StringLookup = std::function<std::optional<std::string>(uint32_t id)>;

  HelpRouter(HelpDisplay& display, Prompter& prompter, std::string help_file, StringLookup strings)
      : display_(display), prompter_(prompter), file_(std::move(help_file)), strings_(std::move(strings)) {}

  const std::string& help_file() const { return file_; }
  // One help request; `x`, `y` are the pointer's screen position for a
  // pop-up. True when a help window or pop-up shows.
  bool ShowHelp(uint32_t id, HelpCommand command, int x = 0, int y = 0);

 private:
  HelpDisplay& display_;
  Prompter& prompter_;
  std::string file_;
  StringLookup strings_;
};

}  // namespace platform
