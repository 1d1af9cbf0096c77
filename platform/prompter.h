// prompter.h - the seam through which window-free code talks to the user.
//
// A core never opens a message box itself: it hands a Prompt (the string id
// of the message, the text already formatted, the buttons and the icon) to a
// Prompter. The programs pass a Qt implementation; the tests' fake, which
// never blocks and answers from a queue, is in the test support
// (recording_prompter.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class PromptButtons { ok, ok_cancel, yes_no, yes_no_cancel };
enum class PromptIcon { none, information, exclamation, question, stop };
enum class PromptAnswer { ok, cancel, yes, no };

// The string id of a message whose text comes from no string table (a
// literal of the code, or a text put together there).
inline constexpr int kLiteralText = 0;

struct Prompt {
  int string_id = kLiteralText;  // string-table id of the message
  std::string text;              // the text shown, formatted, UTF-8
  PromptButtons buttons = PromptButtons::ok;
  PromptIcon icon = PromptIcon::none;
  // The button Enter presses; empty: the first (OK or Yes).
  std::optional<PromptAnswer> default_answer = std::nullopt;
};

class Prompter {
 public:
  virtual ~Prompter() = default;
  // Shows the message modally and returns the button the user chose.
  virtual PromptAnswer ask(const Prompt& prompt) = 0;

  // A message with an OK button only; `string_id` as in Prompt.
  void message(int string_id, std::string text, PromptIcon icon = PromptIcon::none) {
    ask(Prompt{string_id, std::move(text), PromptButtons::ok, icon});
  }
};

// Replaces "%s" and "%d" in `format`, in order, by `args` ("%%" gives "%").
// Missing arguments leave the place empty; surplus ones are ignored.
std::string format_message(const std::string& format, const std::vector<std::string>& args);

}  // namespace platform
