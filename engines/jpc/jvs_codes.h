// Result codes of the visible-stamp engine. 0 is success; 1..4 (the density
// the stamp fell back to), 251 (stamp cut at the image edge) and 252..255
// (both) are success with a remark. Everything else is a failure.
#pragma once

enum jvs_code : int {
  JVS_OK = 0,
  JVS_NOMEM = 103,            // out of memory
  JVS_NOT_STARTED = 104,      // instance not started
  JVS_ALREADY_STARTED = 105,  // instance already started
  JVS_BAD_PARAMS = 106,       // invalid pass parameters or null pointer
  JVS_CANNOT_OPEN = 201,      // JPEG cannot be opened; bad name in a key record
  JVS_UNSUPPORTED = 202,      // not a supported baseline JPEG
  JVS_MISMATCH = 203,         // key record does not belong to this image
  JVS_NO_BLOCK = 204,         // the stamp covers no block
  JVS_ALL_BLOCKS = 205,       // the stamp covers every block
  JVS_NO_COMPONENT = 206,     // the colour's component is not in the image
  JVS_NO_CONTRAST = 207,      // the stamp would not show
  JVS_NO_CODE = 208,          // a symbol has no code in the tables in use
  JVS_COLOUR_MODEL = 209,     // neither greyscale nor YCbCr
  JVS_CUT = 251,              // done; the stamp was cut at the image edge
  JVS_IN_PATH_EMPTY = 1010,
  JVS_OUT_PATH_EMPTY = 1011,
  JVS_STAMP_PATH_EMPTY = 1012,
  JVS_DAT_PATH_EMPTY = 1013,
  JVS_BAD_DENSITY = 1014,
  JVS_BAD_POSITION = 1015,
  JVS_BAD_COLOUR = 1016,
  JVS_BAD_ZOOM = 1017,
  JVS_STAMP_OPEN = 1020,   // stamp picture cannot be opened (or is malformed)
  JVS_STAMP_DEPTH = 1021,  // stamp picture is not 1 bit per pixel
  JVS_WRITE_JPEG = 1030,   // output JPEG cannot be written
  JVS_DAT_READ = 1040,     // key record: path empty, cannot be opened, too short, short read
  JVS_DAT_WRITE = 1041,    // key record: not completely written
  JVS_DAT_SIZE = 1042,     // key record: size does not match its contents
  JVS_DAT_NOMEM = 1050,    // out of memory with a stamp picture or key record
};

// True for 0, 1..4, 251 and 252..255.
inline bool jvs_is_success(int code) { return (code >= 0 && code <= 4) || (code >= 251 && code <= 255); }

// Symbolic name of a code ("JVS_MISMATCH"), or nullptr for an unknown code;
// the wizards map codes to message ids through their own table.
const char* jvs_code_name(int code);
