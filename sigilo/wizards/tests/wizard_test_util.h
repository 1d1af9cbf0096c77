// wizard_test_util.h - a sandbox for the wizard cores' tests: a family
// folder (with the built stubs and data when asked), documents, application
// data and temporary folders under one scratch folder, the memory stores,
// one-bit BMP fixtures and a runner for built programs with a given
// environment.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "file_io.h"
#include "identity_store.h"
#include "image_fixtures.h"
#include "key_store.h"
#include "memory_identity_store.h"
#include "memory_key_store.h"
#include "run_command.h"
#include "jvs_texts.h"
#include "scratch_dir.h"
#include "vwm_codes.h"
#include "vwm_profile.h"
#include "wizard_places.h"

namespace wiztest {

using Bytes = suite_test::Bytes;

std::string to_string(const Bytes& b);
Bytes to_bytes(const std::string& s);

struct Sandbox {
  suite_test::ScratchDir dir{"wizard"};
  sigilo::WizardPlaces places;
  platform::MemoryKeyStore store;
  platform::Profile profile{store, "Tovra\\Corvel\\7.0", "Sigilo２"};
  platform::MemoryIdentityStore identity;

  Sandbox();
  std::string path(const std::string& name) const { return dir / name; }
  // Copies the built stubs (build*/bin/QZtovra.bin, QZtovra2.bin) into the
  // family folder's bin/.
  void install_stubs() const;
  // Copies the built family data (build*/qlodata) into the family folder.
  void install_data() const;
  // Writes `bytes` as the family folder's removal or extraction stub.
  void write_removal_stub(const Bytes& bytes) const;
  void write_extract_stub(const Bytes& bytes) const;
};

// A one-bit BMP (palette entry 0 black, entry 1 white), ink(x, y) true for
// black; `info_size` is the information header's size (40, or 108 and 124
// for the later headers; the extra bytes are zero).
Bytes one_bit_bmp(int w, int h, const std::function<bool(int, int)>& ink, std::uint32_t info_size = 40);

// Runs a built program (SUITE_BIN_DIR/bin/<name>) in `folder` with only
// the given environment entries ("NAME=value").
suite_test::CommandResult run_program(const std::string& folder, const std::string& name,
                                      const std::vector<std::string>& env,
                                      const std::vector<std::string>& args);

// The last non-empty line of a program's output.
std::string last_line(const std::string& out);

// The line the stamping list (or the removal list) shows for a result and
// wiz-tool prints: "<code> <text>", both taken from the wizards' names.
std::string listed(sigilo::VwmResult r, jvs_text_list list = JVS_LIST_STAMPING);

// Stamps as the programs do: the bytes of `source` into a temporary file
// beside `out_jpeg` (make_temp_for), then StampInto. `source` may be
// `out_jpeg` itself.
sigilo::VwmResult stamp_copy(sigilo::CVWMProfile& p, const std::string& source, const std::string& out_jpeg,
                             std::string& written_program, const std::string& source_name,
                             const std::string& removal_program = {});

}  // namespace wiztest

namespace sigilo {
// A result in a test's message: its number.
inline void PrintTo(VwmResult r, std::ostream* os) { *os << CodeOf(r); }
}  // namespace sigilo
