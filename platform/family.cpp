// family.cpp - product folders and program start of the family layer.
#include "family.h"

#include "launcher.h"

// A trailing slash is added so that getProductFolder can append "bin/" and the others directly; an
// empty folder stays empty, so every folder is then "".
CCvlCommon::CCvlCommon(std::string family_folder) : family_(std::move(family_folder)) {
  if (!family_.empty() && family_.back() != '/') family_ += '/';
}

void CCvlCommon::initialize(const std::string& language, bool, bool) { language_ = language; }

// The second argument is ignored; an unknown type, like an empty family folder, gives "".
std::string CCvlCommon::getProductFolder(int type, int) const {
  if (family_.empty()) return {};
  switch (type) {
    case kProgramFolder:
      return family_ + "bin/";
    case kTutorialFolder:
      return family_ + "tutorial/";
    case kGuideFolder:
      return family_ + "guide/";
    default:
      return {};
  }
}

int CCvlShellSv::exec(const std::string& program, const std::vector<std::string>* args) {
  // Only absolute paths reach the launcher; an empty or relative one gives 0 without starting
  // anything.
  if (program.empty() || program[0] != '/') return 0;
  return launcher_.start(program, args ? *args : std::vector<std::string>{});
}
