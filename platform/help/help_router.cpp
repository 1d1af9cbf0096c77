// help_router.cpp - the order in which a help request is tried.
#include "help_router.h"

#include <sys/stat.h>

namespace platform {

std::string missing_help_message(const std::string& file) { return format_message(kMissingHelpText, {file}); }

std::string unreadable_help_message(const std::string& file) {
  return format_message(kUnreadableHelpText, {file});
}

bool help_file_exists(const std::string& file) {
  struct stat st;
  return !file.empty() && ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string help_failure_message(const std::string& file) {
  return help_file_exists(file) ? unreadable_help_message(file) : missing_help_message(file);
}

std::string help_file_for_program(const std::string& program_path) {
  return program_path.empty() ? std::string() : program_path + ".chm";
}

bool HelpRouter::ShowHelp(uint32_t id, HelpCommand command, int x, int y) {
  if (command == HelpCommand::context_popup) {
    std::optional<std::string> text = strings_ ? strings_(id & 0xFFFF) : std::nullopt;
    if (!text) return false;
    return display_.ShowTextPopup(*text, x, y);
  }
  if (command == HelpCommand::quit) {
    display_.CloseAll();
    return false;
  }
  if (!help_file_exists(file_)) {
    prompter_.message(kLiteralText, missing_help_message(file_), PromptIcon::exclamation);
    return false;
  }
  if (display_.ShowContext(file_, command == HelpCommand::context ? id : 0)) return true;
  if (display_.ShowTopic(file_, "")) return true;
  if (display_.ShowTopic(file_, "")) return true;
  // The file is there and shows nothing: the desktop's opener has no help
  // viewer either, so the user is told why.
  prompter_.message(kLiteralText, unreadable_help_message(file_), PromptIcon::exclamation);
  return false;
}

}  // namespace platform
