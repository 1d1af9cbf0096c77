// extract_program.h - the label-extraction program: the stub
// bin/QZtovra2.bin, zero bytes up to offset 150,000, then the label-list
// block with every valid label of the label folder and the owner key.
#pragma once

#include <cstdint>
#include <string>

#include "rwm.h"
#include "rwm_profile.h"
#include "wizard_places.h"

namespace sigilo {

inline constexpr std::uint64_t kLabelListOffset = RWM_LABEL_LIST_OFFSET;

// The 1,810-byte record of one label: every field zero-filled, then each
// text copied with at most the field's size (no terminating zero when it
// fills the field).
void MakeLabelRecord(const std::string& title, const LabelFields& fields, rwm_label_record& record);

// The name problem of a target that is a symbolic link (never written
// through): the user picks another name.
inline constexpr const char* kExtractProgramLinkName =
    "指定したファイル名はシンボリックリンクのため使えません。別のファイル名を指定して下さい。";

// Builds the program in memory and writes it to `target` (temporary file
// renamed into place, mode 0755). The records are the labels of the label
// folder in listing order: counted with VerifyLabelFile, filled with
// ReadLabelFile, never more than counted. The block's header is `today`
// as "YYYY/MM/DD". False, with an existing target left as it was, when the
// stub cannot be read or is 150,000 bytes or longer, the folder holds no
// ".qzt" file, the block cannot be built or the write fails. The program is
// written by the base rule: a symbolic link at `target` is never written
// through. `write_result` (may be null) receives the write's
// base_write_result (BASE_WRITE_LINK for a link at the name), or
// BASE_WRITE_OK when the run failed before writing.
bool BuildExtractProgram(CRWMProfile& store, const std::string& stub_path, const std::string& label_folder,
                         const std::uint8_t owner_key[8], const LocalDate& today, const std::string& target,
                         int* write_result = nullptr);

}  // namespace sigilo
