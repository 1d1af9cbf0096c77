// vwm_codes.h - the results of the stamp and removal wizards' runs, a code
// space of the wizards' own, and their texts in the two lists.
//
// A result's number is what the lists and wiz-tool show before its text
// ("<code> <text>"), so every number here is kept as users know it. The
// wizards' own codes and remarks are defined here with their texts; a
// failure of the engine keeps the engine's number and takes its text from
// the engine's table (jvs_texts.h), which the removal program prints too.
#pragma once

#include <string>

#include "jvs_codes.h"
#include "jvs_texts.h"

namespace sigilo {

enum class VwmResult : int {
  // Done: the picture stamped, or the stamp removed ("作成完了").
  done = JVS_OK,
  // Stamped with a remark: the stamp was cut at the image edge; the
  // picture could be stamped only after one lossy re-encoding, so its
  // removal program gives back the re-encoded picture (and the stamp was
  // also cut).
  stamped_cut = 1,
  stamped_reencoded = 2,
  stamped_reencoded_cut = 3,

  // Failures the wizards tell with the engine's code and text.
  no_memory = JVS_NOMEM,
  cannot_open = JVS_CANNOT_OPEN,
  unsupported = JVS_UNSUPPORTED,
  mismatch = JVS_MISMATCH,
  write_failed = JVS_WRITE_JPEG,  // the picture (or its rewrite) cannot be written
  // ... and with the codes every program that reads removal programs shares.
  no_removal_program = JVS_NO_REMOVAL_PROGRAM,
  bad_name = JVS_BAD_NAME,  // a picture name a key record cannot keep, or a link at it

  // The wizards' own failures: the removal program cannot be written; its
  // name cannot (a symbolic link stands there); the output folder cannot
  // be locked for the pair's move; a JPEG past the reading bounds every
  // reader keeps (base_jpeg.h), more scans than any reader takes or a
  // frame that claims more blocks than its file can hold.
  no_removal_program_written = 2000,
  bad_program_name = 2003,
  folder_lock = 2004,
  too_many_scans = 2010,
  too_large = 2011,
};

// The one place an engine's result becomes a wizard's: every success of
// the engine (0, a density it fell back to, a cut stamp) is `done` or
// `stamped_cut` (a lowered density is not reported); a failure keeps the
// engine's number.
VwmResult FromEngine(int engine_code);

// The number the lists and the tools show.
inline int CodeOf(VwmResult r) { return static_cast<int>(r); }

// True for a stamped picture: done and the three remarks.
bool IsStampDone(VwmResult r);

// The text of `r` in the stamping or the removal list; a result a list has
// no text for reads as a system error with -1.
std::string VwmResultText(VwmResult r, jvs_text_list list);

}  // namespace sigilo
