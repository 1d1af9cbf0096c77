// export_pages.cpp - page text of the preview and the exports.
#include "export_pages.h"

#include <algorithm>

#include "sigilo_strings.h"

namespace sigilo {

namespace {

// Cells per row of the thumbnail table; the picture row and the download row both use it.
constexpr int kRowCells = 5;

std::string Num(int v) { return std::to_string(v); }

}  // namespace

// Builds the whole document: a head with the meta line and the escaped title, then one centred
// image per record with its title repeated as a caption. With no records it still gives a
// complete, empty page.
std::string PreviewPage(const std::vector<PreviewRecord>& records) {
  std::string p = "<HTML>\n<HEAD>\n";
  p += std::string(LoadString(IDS_HTML_META)) + "\n";
  p += "<TITLE>" + HtmlEscape(LoadString(IDS_HTML_TITLE)) + "</TITLE>\n";
  p += "</HEAD>\n<BODY>\n<CENTER>\n";
  for (const PreviewRecord& r : records) {
    p += "<IMG src=\"" + HtmlEscape(r.src) + "\" height=\"" + Num(r.height) + "\" width=\"" + Num(r.width) +
         "\" alt=\"" + HtmlEscape(r.title) + "\"><BR>\n<P>\n";
    p += HtmlEscape(r.title) + "\n<P>";
  }
  p += "</CENTER>\n</BODY>\n</HTML>\n";
  return p;
}

std::string ThumbnailExportPage(const std::vector<ThumbRecord>& records) {
  std::string p = "<DIV>\n<TABLE border=0 cellpadding=5 cellspacing=0>\n  <TBODY>\n";
  const std::size_t n = records.size();
  for (std::size_t start = 0; start < n; start += kRowCells) {
    // Seven records: rows 0 to 5 and 5 to 7; the second row gets pad 3. Four records give one
    // short row with pad 0.
    const std::size_t end = std::min(n, start + kRowCells);
    // Cells past the last record only when a full row came before.
    const std::size_t pad = start > 0 ? kRowCells - (end - start) : 0;
    p += "    <TR>\n";
    for (std::size_t i = start; i < end; ++i) {
      const ThumbRecord& r = records[i];
      p += "      <TD align=\"center\" valign=\"middle\" width=\"128\" height=\"128\">\n";
      p += "      <A href=\"./" + PercentEncode(r.image_name) + "\">";
      p += "<IMG src=\"./" + PercentEncode(r.thumb_name) + "\" width=\"" + Num(r.thumb_width) +
           "\" height=\"" + Num(r.thumb_height) + "\" border=\"1\">";
      p += "</A>\n      </TD>\n";
    }
    for (std::size_t i = 0; i < pad; ++i) p += "      <TD></TD>\n";
    // Closes the picture row and opens the download row, whose cells line up one to one with the
    // pictures above.
    p += "    </TR>\n    <TR>\n";
    for (std::size_t i = start; i < end; ++i) {
      const ThumbRecord& r = records[i];
      if (r.program_name.empty()) {
        p += "      <TD></TD>\n";
        continue;
      }
      p += "      <TD>\n      <A HREF=\"./" + PercentEncode(r.program_name) + "\">";
      p += "ダウンロード(" + HtmlEscape(r.program_name) + ")</A>\n      </TD>\n";
    }
    for (std::size_t i = 0; i < pad; ++i) p += "      <TD></TD>\n";
    p += "    </TR>\n";
  }
  p += "  </TBODY>\n</TABLE>\n</DIV>\n";
  return p;
}

// Only image lines, with no page frame around them; no records gives an empty string.
std::string JpegExportPage(const std::vector<JpegRecord>& records) {
  std::string p;
  for (const JpegRecord& r : records)
    p += "  <IMG src=\"./" + PercentEncode(r.image_name) + "\" width=\"" + Num(r.width) + "\" height=\"" +
         Num(r.height) + "\" alt=\"" + HtmlEscape(r.title) + "\">\n";
  return p;
}

void ThumbnailSize(int w, int h, int& tw, int& th) {
  if (w <= 0 || h <= 0) {
    tw = th = 0;
    return;
  }
  // 300 x 200: h < w, so tw is 128 and th is 200*128/300 = 85, truncated. A square falls to the
  // else branch as 128 x 128. For 1000 x 1 the product gives 0, which is raised to 1, and the
  // 64-bit product keeps large sides from overflowing.
  if (h < w) {
    tw = 128;
    th = std::max(1, int(int64_t(h) * 128 / w));
  } else {
    tw = std::max(1, int(int64_t(w) * 128 / h));
    th = 128;
  }
}

}  // namespace sigilo
