// command_target.h - how menu, tool-bar and accelerator commands reach
// their handlers.
//
// The frame asks its targets in order (the frame itself, the document's
// commands, the application), as the framework routed commands: the first
// target that knows a command handles it and gives its state. A command no
// target knows is disabled.
#pragma once

#include <optional>

namespace sigilo {

struct CommandState {
  bool enabled = false;
  bool checkable = false;
  bool checked = false;
};

class CommandTarget {
 public:
  virtual ~CommandTarget() = default;
  // The command's state, or nothing when this target does not handle it.
  virtual std::optional<CommandState> QueryCommand(unsigned id) = 0;
  // Runs the command; called only when it is enabled.
  virtual void OnCommand(unsigned id) = 0;
};

}  // namespace sigilo
