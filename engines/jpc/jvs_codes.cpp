// Names of the visible-stamp engine's result codes.
#include "jvs_codes.h"

namespace {

// Pairs one numeric result code with its symbolic spelling so the table below can be searched by
// value.
struct code_name {
  int code;
  const char* name;
};

// Holds one entry for each enumerator in jvs_code. The success-with-remark values 1..4 and
// 252..255 have no enumerator, so they get no entry here.
constexpr code_name CODE_NAMES[] = {
    {JVS_OK, "JVS_OK"},
    {JVS_NOMEM, "JVS_NOMEM"},
    {JVS_NOT_STARTED, "JVS_NOT_STARTED"},
    {JVS_ALREADY_STARTED, "JVS_ALREADY_STARTED"},
    {JVS_BAD_PARAMS, "JVS_BAD_PARAMS"},
    {JVS_CANNOT_OPEN, "JVS_CANNOT_OPEN"},
    {JVS_UNSUPPORTED, "JVS_UNSUPPORTED"},
    {JVS_MISMATCH, "JVS_MISMATCH"},
    {JVS_NO_BLOCK, "JVS_NO_BLOCK"},
    {JVS_ALL_BLOCKS, "JVS_ALL_BLOCKS"},
    {JVS_NO_COMPONENT, "JVS_NO_COMPONENT"},
    {JVS_NO_CONTRAST, "JVS_NO_CONTRAST"},
    {JVS_NO_CODE, "JVS_NO_CODE"},
    {JVS_COLOUR_MODEL, "JVS_COLOUR_MODEL"},
    {JVS_CUT, "JVS_CUT"},
    {JVS_IN_PATH_EMPTY, "JVS_IN_PATH_EMPTY"},
    {JVS_OUT_PATH_EMPTY, "JVS_OUT_PATH_EMPTY"},
    {JVS_STAMP_PATH_EMPTY, "JVS_STAMP_PATH_EMPTY"},
    {JVS_DAT_PATH_EMPTY, "JVS_DAT_PATH_EMPTY"},
    {JVS_BAD_DENSITY, "JVS_BAD_DENSITY"},
    {JVS_BAD_POSITION, "JVS_BAD_POSITION"},
    {JVS_BAD_COLOUR, "JVS_BAD_COLOUR"},
    {JVS_BAD_ZOOM, "JVS_BAD_ZOOM"},
    {JVS_STAMP_OPEN, "JVS_STAMP_OPEN"},
    {JVS_STAMP_DEPTH, "JVS_STAMP_DEPTH"},
    {JVS_WRITE_JPEG, "JVS_WRITE_JPEG"},
    {JVS_DAT_READ, "JVS_DAT_READ"},
    {JVS_DAT_WRITE, "JVS_DAT_WRITE"},
    {JVS_DAT_SIZE, "JVS_DAT_SIZE"},
    {JVS_DAT_NOMEM, "JVS_DAT_NOMEM"},
};

}  // namespace

// Scans the table in order and returns the first entry whose code matches. Codes with no entry,
// including the success remarks 1..4 and 252..255, fall through to nullptr, so callers must cope
// with a null name.
const char* jvs_code_name(int code) {
  for (const code_name& c : CODE_NAMES)
    if (c.code == code) return c.name;
  return nullptr;
}
