// command_target.h - sigilo's names for the shared command routing
// (command_routing.h in ui/widgets): the frame asks itself, then the
// document's commands, then the application.
#pragma once

#include "command_routing.h"

namespace sigilo {

using ui::CommandState;
using ui::CommandTarget;

}  // namespace sigilo
