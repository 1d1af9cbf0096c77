// crvguide-tool - prints what the guide view would do with a link.
//
//   crvguide-tool link URL [--page URL] [--family DIR] [--click]
//
// URL as the engine gives it (fully encoded); --page the page that shows,
// --family the family folder, --click for a main-frame link the user
// clicked. Nothing is opened or started. One line, tab-separated:
//   help FILE TOPIC | tutorial PATH | message 137 | nothing | load |
//   external | refuse
// Exit status: 0 done, 2 wrong arguments.
#include <cstdio>
#include <cstring>
#include <string>

#include "crvguide_strings.h"
#include "family.h"
#include "guide_link.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: crvguide-tool link URL [--page URL] [--family DIR] [--click]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::strcmp(argv[1], "link") != 0) return usage();
  const std::string url = argv[2];
  std::string page, family;
  bool click = false;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--click") {
      click = true;
    } else if ((arg == "--page" || arg == "--family") && i + 1 < argc) {
      (arg == "--page" ? page : family) = argv[++i];
    } else {
      return usage();
    }
  }
  CCvlCommon common(family);
  const crvguide::GuideFolders folders = crvguide::GuideFolders::Of(family, common);
  const crvguide::GuideLink link = crvguide::ClassifyGuideLink(url, page, folders, true, click);
  using crvguide::GuideLinkAction;
  switch (link.action) {
    case GuideLinkAction::Help:
      std::printf("help\t%s\t%s\n", link.help_file.c_str(), link.topic.c_str());
      break;
    case GuideLinkAction::Tutorial:
      if (link.tutorial.empty())
        std::printf("message\t%d\n", crvguide::IDS_TUTORIAL_NOT_INSTALLED);
      else
        std::printf("tutorial\t%s\n", link.tutorial.c_str());
      break;
    default:
      std::printf("%s\n", crvguide::GuideLinkActionName(link.action));
  }
  return 0;
}
