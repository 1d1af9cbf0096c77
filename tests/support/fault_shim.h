// fault_shim.h - failures of chosen system calls, for the tests of the
// file rule's failure paths. The same calls are interposed two ways: linked
// into a test program (suite_fault_shim, an object library: the program's
// own definitions of rename, renameat, link and flock take the place of the
// C library's for every static library it links) and preloaded into a
// built program (suite_fault_preload, with LD_PRELOAD), where the plan comes
// from the environment:
//   SUITE_FAULT_RENAME="N:E[:K]"  the Nth rename (rename or renameat) from
//                                 the start and the K-1 after it fail with
//                                 errno E; E "kill" kills the process
//                                 with SIGKILL instead of the Nth one
//   SUITE_FAULT_LINK="E"          every link fails with errno E
//   SUITE_FAULT_FLOCK="E"         every flock fails with errno E
//   SUITE_FAULT_APPEAR="N"        just before the Nth no-replace rename
//                                 (renameat2 with RENAME_NOREPLACE) a
//                                 file appears at its target, holding
//                                 kAppearedText, as if another program
//                                 made it meanwhile
// Calls pass through untouched while no fault is planned.
#pragma once

namespace suite_fault {

inline constexpr int kKill = -1;
inline constexpr char kAppearedText[] = "made by another program";

struct Plan {
  int rename_at = 0;     // 1-based; 0: renames pass
  int rename_errno = 0;  // kKill: SIGKILL at that rename
  int rename_count = 1;  // how many renames from rename_at fail
  int link_errno = 0;
  int flock_errno = 0;
  int flock_count = 0;  // how many flocks fail (0: every one)
  int appear_at = 0;    // 1-based no-replace rename whose target appears first; 0: none
};

// Sets the plan for this process and restarts the rename count.
void arm(const Plan& plan);
// Back to plain calls.
void disarm();
// Renames seen since the last arm (counted also while they pass).
int renames_seen();

// The built library to name in a child's LD_PRELOAD, with the plan in
// its environment (SUITE_FAULT_RENAME=..., ...).
const char* preload_path();

}  // namespace suite_fault
