// mfplay_install.cpp: installs the Qt player as vWmf's drawing half while
// the program starts. This file is linked as an object into every program
// that links imagelib_wmf_qt (an archive member nobody calls would be left
// out), so a windowed program draws metafiles without a call of its own.
#include "mfplay_qt.h"
#include "vwmf.h"

namespace {

const bool installed = (vWmfInstallPlayer(&mf_play_into), true);

}  // namespace
