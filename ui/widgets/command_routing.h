// command_routing.h - how a main window's menu, tool-bar and accelerator
// commands reach their handlers.
//
// The frame asks its targets in order (the frame itself, the document's
// commands, the application), as the framework routed commands: the first
// target that knows a command handles it and gives its state. A command no
// target knows is disabled.
//
// Each target has one list of its rules (QueryCommand) and one of its
// handlers (Handle), so a test can ask that every command of a menu has
// both.
#pragma once

#include <optional>

namespace ui {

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
  // With `run`, runs the command (called only when it is enabled);
  // without, only tells. False when this target has no handler for it.
  virtual bool Handle(unsigned id, bool run) = 0;

  void OnCommand(unsigned id) { Handle(id, true); }
  bool HasHandler(unsigned id) { return Handle(id, false); }
};

}  // namespace ui
