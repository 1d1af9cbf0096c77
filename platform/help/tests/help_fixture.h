// help_fixture.h - a compiled help file built by chmcmd at test time.
//
// Pages: "intro.htm" (default topic, links to "sub/page2.htm", an image and
// an http: link), "sub/page2.htm", "frame.htm" (context 116), "sjis.htm"
// (CP932 text declared Shift_JIS, context 131188) and "pic.png" (4 x 3);
// contents "toc.hhc" with Intro > {Two, 日本語} and Frame.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace help_fixture {

inline constexpr const char* kFrameText = "Main window help";
inline constexpr const char* kJapaneseText = "日本語のページです";
inline constexpr const char* kHttpLink = "http://example.com/help?a=1";

// Writes the sources into `folder` and compiles `name` (e.g. "t.chm")
// there; the path of the help file, or empty (the test has failed) when
// chmcmd did not make one.
// `pages`: more pages compiled in, as (path inside the file, HTML).
std::string build_help_file(const std::string& folder, const std::string& name,
                            const std::vector<std::pair<std::string, std::string>>& pages = {});

// A copy of a good help file with one fault.
struct DamagedHelpFile {
  std::string name;   // what is wrong
  std::string bytes;  // the whole file
};
// Copies of the help file at `good` (one built by build_help_file) with
// zero and huge sizes in its ITSF and ITSP headers, its LZX control data
// and reset table, cut short at several places, and empty. Empty (the test
// has failed) when the file is not laid out as chmcmd writes it.
std::vector<DamagedHelpFile> damaged_help_files(const std::string& good);

}  // namespace help_fixture
