// help_fixture.h - a compiled help file built by chmcmd at test time.
//
// Pages: "intro.htm" (default topic, links to "sub/page2.htm", an image and
// an http: link), "sub/page2.htm", "frame.htm" (context 116), "sjis.htm"
// (CP932 text declared Shift_JIS, context 131188) and "pic.png" (4 x 3);
// contents "toc.hhc" with Intro > {Two, 日本語} and Frame.
#pragma once

#include <cstdint>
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
// `contexts`: more context ids mapped, as (id, path inside the file).
std::string build_help_file(const std::string& folder, const std::string& name,
                            const std::vector<std::pair<std::string, std::string>>& pages = {},
                            const std::vector<std::pair<uint32_t, std::string>>& contexts = {});

// The test help file with one more page for each context id: "ctx<id>.htm"
// mapped to the id, its text context_page_text(id) (the two contexts the
// file maps already keep their pages, whose texts context_page_text gives).
// Tests of a program's dialogs see by the page shown which context the help
// router was asked for.
std::string build_help_file_with_contexts(const std::string& folder, const std::string& name,
                                          const std::vector<uint32_t>& contexts);
std::string context_page_text(uint32_t id);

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

// A help file compiled by chmcmd from HTML pages Debian ships: `sources`
// are paths under `source_root` (each copied into `folder` at the same
// relative path, which is its entry name without the leading "/"); the
// first is the default topic. `title`: the file's title, empty for `name`.
// The path of the help file, or empty (the test has failed).
std::string build_help_file_from(const std::string& folder, const std::string& name,
                                 const std::string& source_root, const std::vector<std::string>& sources,
                                 const std::string& title = {});

// The Debian documents the tests compile: one long page (base-passwd) and
// a manual of tens of pages (libffi's and giflib's HTML), with their roots.
struct ShippedDocument {
  const char* name;
  std::string root;
  std::vector<std::string> pages;  // relative to root; empty: not installed
};
ShippedDocument long_page_document();
ShippedDocument manual_document();

// The number of LZX reset blocks (the reset table's block count) of a help
// file's bytes; 0 when it has no reset table.
std::size_t reset_blocks(const std::string& bytes);

// Copies of a good help file with one field of its LZX control data or
// reset table set to 0, 1 and a huge value (rows whose value is already the
// file's are left out). `readable`: a field no reader has any use for, so
// the copy opens and every page reads as in the good file.
struct DamagedField {
  std::string name;
  std::string bytes;
  bool readable;
};
std::vector<DamagedField> damaged_lzx_fields(const std::string& good);

}  // namespace help_fixture
