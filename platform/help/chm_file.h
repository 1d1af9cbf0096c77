// chm_file.h - reading compiled help files (.chm) through libmspack.
//
// GUI-free. A ChmFile lists the file's entries, reads one entry with a size
// cap, and knows from the special entries the default topic, the contents
// file (#SYSTEM) and the context ids (#IVB pointing into #STRINGS). The
// parsers of those entries and of the contents sitemap (.hhc) are plain
// functions over bytes: every length is checked before it is read, and
// damaged data gives an empty or partial answer, never a crash.
//
// A file opens only when its compressed section decodes from end to end
// (up to kChmMaxVerifiedBytes), so a damaged file is refused at the open,
// not page by page. Each ChmFile reads through its own descriptor and its
// own decompressor: nothing of one file is ever handed out for another,
// and a file replaced on disk leaves an open ChmFile reading the file it
// opened.
//
// Entry names: "/" first, meta entries starting with "::"; folders are not
// entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class ChmStatus { ok, no_entry, too_large, read_error };

// The largest entry read by default; larger ones answer too_large.
inline constexpr std::size_t kChmMaxEntryBytes = 32u << 20;
// How much of the compressed section the open decodes to check it; entries
// beyond are checked when they are read.
inline constexpr std::size_t kChmMaxVerifiedBytes = 64u << 20;

// What tells one state of a file on disk from another: a file replaced
// (other device or inode) or written (size, modification or change time,
// to the nanosecond) since has another identity.
struct HelpFileIdentity {
  uint64_t device = 0, inode = 0;
  int64_t size = 0, mtime_ns = 0, ctime_ns = 0;
  bool operator==(const HelpFileIdentity&) const = default;
};
// The identity of the file at `path` now (through links); nullopt when
// there is none.
std::optional<HelpFileIdentity> help_file_identity(const std::string& path);

struct ChmSystemInfo {
  std::string contents_file;  // code 0, the .hhc
  std::string index_file;     // code 1
  std::string default_topic;  // code 2
  std::string title;          // code 3
  uint32_t lcid = 0;          // code 4, first field
};

struct SitemapNode {
  std::string name;   // "Name" parameter, entities decoded
  std::string local;  // "Local" parameter, as written
  std::vector<SitemapNode> children;
};

// #SYSTEM: a version word, then records of a 16-bit code, a 16-bit length
// and that many bytes. Strings end at their first zero byte.
ChmSystemInfo parse_chm_system(std::string_view data);
// #IVB: a 32-bit byte count, then pairs of 32-bit context id and offset of
// a zero-ended string in #STRINGS. Pairs pointing outside #STRINGS are
// dropped.
std::map<uint32_t, std::string> parse_chm_contexts(std::string_view ivb, std::string_view strings);
// The contents sitemap: nested <UL> lists of <LI><OBJECT type="text/sitemap">
// with "Name" and "Local" parameters. Nesting deeper than 64 levels is
// flattened and at most 100,000 nodes are kept.
std::vector<SitemapNode> parse_sitemap(std::string_view html);
// Decodes the character references of HTML text (&amp; &lt; &gt; &quot;
// &apos; &nbsp; &#N; &#xN;); unknown ones stay as written.
std::string decode_html_entities(std::string_view text);
// A page's bytes as UTF-8 text: by the charset its META line declares
// (Shift_JIS and its aliases through CP932, UTF-8 as it is), else UTF-8
// when the bytes are valid UTF-8, else CP932.
std::string decode_help_page(std::string_view bytes);
// Whether a page's bytes are text a help window may show: not empty, no
// control bytes but tab, line and page breaks and a trailing end-of-file
// mark, and valid in the charset decode_help_page takes for them (a
// declared Shift_JIS page strictly CP932, a declared UTF-8 page UTF-8, an
// undeclared one UTF-8 or strict CP932).
// Bytes decompressed from a damaged file fail this and are never shown.
bool is_help_page_text(std::string_view bytes);

class ChmFile {
 public:
  // nullptr when the file cannot be opened as a compiled help file.
  static std::unique_ptr<ChmFile> open(const std::string& path);
  ~ChmFile();
  ChmFile(const ChmFile&) = delete;
  ChmFile& operator=(const ChmFile&) = delete;

  const std::string& path() const { return path_; }
  // The identity of the file as it was opened.
  const HelpFileIdentity& identity() const { return identity_; }
  // Whether the file at path() is no longer the one opened (replaced,
  // written, gone): the caller opens it afresh.
  bool changed_on_disk() const;
  // Every entry, in the order of the file's directory.
  std::vector<std::string> entries() const;
  bool has_entry(const std::string& name) const;
  // Reads a whole entry into `out` (cleared first).
  ChmStatus read(const std::string& name, std::string& out, std::size_t cap = kChmMaxEntryBytes) const;

  const ChmSystemInfo& system() const { return system_; }
  // Context id to the topic string stored for it, as stored.
  const std::map<uint32_t, std::string>& contexts() const { return contexts_; }

  // The entry a topic names: "x.htm" and "/x.htm" name the same entry; a
  // "#fragment" is dropped. Empty when the file has no such entry.
  std::string topic_entry(std::string_view topic) const;
  // The entry a context id names. Compilers store either the topic as it is
  // in the file or the path of the source page on the author's machine; for
  // the latter the longest tail of the path that names an entry is taken.
  std::string context_entry(uint32_t id) const;
  // The contents sitemap, parsed; empty without one.
  std::vector<SitemapNode> contents() const;

 private:
  struct Reader;
  ChmFile(std::string path, std::unique_ptr<Reader> reader);
  std::string path_;
  HelpFileIdentity identity_;
  std::unique_ptr<Reader> reader_;
  ChmSystemInfo system_;
  std::map<uint32_t, std::string> contexts_;
};

}  // namespace platform
