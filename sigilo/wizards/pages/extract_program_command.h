// extract_program_command.h - the command that writes a stand-alone
// label-extraction program carrying every valid label of the user.
#pragma once

#include "label_screens.h"

class QWidget;

namespace sigilo {

// What the command did.
enum class ExtractProgramOutcome { cancelled, written, failed };

// Asks for the program's file (Save As through env.chooser, starting in
// "RWM exefolder", else the documents folder), asks before replacing an
// existing file, builds the program from the family folder's stub and
// says how it went. "RWM exefolder" becomes the chosen file's folder after
// a successful write. Without a readable identity nothing is asked and
// nothing written.
ExtractProgramOutcome CreateExtractProgram(const LabelScreenEnv& env, QWidget* parent = nullptr);

}  // namespace sigilo
