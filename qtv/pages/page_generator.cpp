// page_generator.cpp - the plan and the run of the web page wizard.
#include "page_generator.h"

#include <set>

#include "base_file.h"
#include "convert_settings.h"
#include "html_text.h"
#include "page_template.h"
#include "photo_item.h"
#include "prompter.h"
#include "qtv_strings.h"
#include "utilities.h"

namespace qtv {

namespace {

// Status and column texts.

std::string Text(StringId id) { return std::string(LoadString(id)); }

std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// The first of base, base_2, base_3, ... not yet in `used` (ASCII case
// ignored), which it then joins.
std::string UniqueBase(const std::string& base, std::set<std::string>& used) {
  // Example: with "photo" and "photo_2" used, "Photo" tries "Photo", then "Photo_2", and returns
  // "Photo_3", keeping the title's own case.
  std::string candidate = base;
  for (int n = 2; used.count(AsciiLower(candidate)) != 0; ++n) candidate = base + "_" + std::to_string(n);
  used.insert(AsciiLower(candidate));
  return candidate;
}

// A page in CP932 with CRLF line ends, built from UTF-8 lines whose texts
// are already escaped.
class PageText {
 public:
  // Each line is converted to CP932 by itself and ended with CRLF, so page sizes count two bytes
  // for each line end.
  void Line(const std::string& utf8) { bytes_ += ui::Cp932WithReferences(utf8) + "\r\n"; }
  // A block of lines separated by "\n" (a META block).
  void Lines(const std::string& block) {
    size_t start = 0;
    for (size_t end; (end = block.find('\n', start)) != std::string::npos; start = end + 1)
      Line(block.substr(start, end - start));
    // The text after the last "\n" is always a line too, so a block ending in "\n" also adds one
    // empty line.
    Line(block.substr(start));
  }
  // Leaves HEAD open so the caller can add lines such as BASE before "</HEAD>".
  void Head(const std::string& meta, const std::string& title) {
    Line("<HTML>");
    Line("<HEAD>");
    Lines(meta);
    Line("<TITLE>" + ui::HtmlEscape(title) + "</TITLE>");
  }
  // The bytes written, or -1.
  long long Write(const std::string& path) const {
    // Any non-zero result of the replace is a failure; on success the size is that of the CP932
    // bytes, CRLFs included.
    if (base_replace_file(path.c_str(), bytes_.data(), bytes_.size(), BASE_MODE_KEEP) != 0) return -1;
    return static_cast<long long>(bytes_.size());
  }

 private:
  std::string bytes_;
};

std::string Attr(const std::string& text) { return ui::HtmlEscape(text); }
std::string Link(const std::string& name) { return ui::HtmlEscape(ui::RelativeUrl(name)); }
std::string Num(long long v) { return std::to_string(v); }

// Leaves the "%UPLOAD_PATH%" mark in front for FillUploadPage to swap for the prefix ending in
// "&filename", giving "...&filename=" and the encoded path.
std::string UploadLink(const std::string& path) { return "%UPLOAD_PATH%=" + ui::PercentEncode(path, true); }

// Only FillFileList's index row has no photo, and it is always row 0.
bool HasIndexRow(const std::vector<FileRow>& rows) { return !rows.empty() && rows[0].item == nullptr; }

std::string PreviousLabel(int device) {
  return Text(device == DEVICE_IMODE ? IDS_PREVIOUS_IMODE : IDS_PREVIOUS);
}
std::string NextLabel(int device) { return Text(device == DEVICE_IMODE ? IDS_NEXT_IMODE : IDS_NEXT); }
const char* KeyAttribute(int device) { return device == DEVICE_JSKY ? "directkey" : "accesskey"; }

std::string KeyLink(const std::string& page, int key, int device, const std::string& label) {
  // The same digit serves as the link's id and as its key.
  const std::string k = std::to_string(key);
  return "<A href=\"" + Link(page) + "\" id=\"" + k + "\" " + KeyAttribute(device) + "=\"" + k + "\">" +
         label + "</A>";
}

// The thumbnail page of an image output, with "%UPLOAD_PATH%" left for the
// upload step.
bool WriteThumbnailPage(const PageJob& job, const std::vector<FileRow>& rows, const std::string& path) {
  const std::string& out = job.settings->output_folder;
  PageText page;
  page.Head(Text(IDS_META_INDEX), Text(IDS_INDEX_TITLE));
  page.Line("</HEAD>");
  page.Line("<BODY>");
  page.Line("<CENTER>");
  for (const FileRow& row : rows) {
    if (row.item == nullptr) continue;
    const std::string image = out + row.image_name;
    // Both the picture and its name link to the upload of the same file, opened in the frame named
    // "albora".
    const std::string anchor = "<A href=\"" + Attr(UploadLink(image)) + "\" target=\"albora\">";
    page.Line(anchor + "<IMG src=\"" + Attr(ui::FileUrl(image)) + "\" height=\"" + Num(job.target_height) +
              "\" width=\"" + Num(job.target_width) + "\" alt=\"" + Attr(row.item->GetTitle()) +
              "\" border=\"0\"></A><BR>");
    page.Line(anchor + Attr(row.image_name) + "</A><BR><BR>");
  }
  page.Line("</CENTER>");
  page.Line("</BODY>");
  page.Line("</HTML>");
  return page.Write(path) >= 0;
}

// Results 0 and 1 pick their own status text; any other value gives the over-limit text with the
// limit's kilobytes.
std::string StatusOf(int result, int device, int page_size) {
  switch (result) {
    case 0:
      return Text(IDS_DONE);
    case 1:
      return Text(IDS_DONE_REDUCED);
    default:
      return FormatString(IDS_DONE_OVER_LIMIT, {std::to_string(LimitKilobytes(device, page_size))});
  }
}

}  // namespace

std::string FileBaseOfTitle(const std::string& title) {
  // Keeps the base from naming the current or parent folder or a subfolder: "a/b" becomes "a_b"
  // and ".." becomes "_".
  if (title.empty() || title == "." || title == "..") return "_";
  std::string base = title;
  for (char& c : base)
    if (c == '/' || c == '\0') c = '_';
  return base;
}

std::string IndexFileBase(const std::string& stored) {
  // An empty stored name falls back to the string resource's default index name.
  return stored.empty() ? Text(IDS_INDEX_FILE) : FileBaseOfTitle(stored);
}

std::string MetaBlockOf(int device) {
  switch (device) {
    case DEVICE_QUIRL:
      return Text(IDS_META_QUIRL);
    case DEVICE_JSKY:
      return Text(IDS_META_JSKY);
    default:
      return Text(IDS_META_IMODE);
  }
}

// J-Sky's limit ignores page_size; otherwise page size 1 gives 10 and any other value 5.
int LimitKilobytes(int device, int page_size) {
  if (device == DEVICE_JSKY) return 6;
  return page_size == 1 ? 10 : 5;
}

std::vector<FileRow> FillFileList(const PageJob& job) {
  std::vector<FileRow> rows;
  // Without settings there is no plan, and CreateFiles then returns nothing.
  if (job.settings == nullptr) return rows;
  const CWebCreateSettings& s = *job.settings;
  const bool pages = s.images_only == 0;
  const std::string ext = s.Extension();
  std::set<std::string> used;
  // The index base joins `used` first, so a photo titled like it gets "_2" instead of overwriting
  // the index page.
  if (pages && s.index_page) {
    FileRow row;
    row.title = Text(IDS_INDEX_ROW_TITLE);
    row.image_name = Text(IDS_NONE);
    row.page_name = UniqueBase(IndexFileBase(s.index_file), used) + ext;
    rows.push_back(row);
  }
  // Only non-null photos are counted, so numbers stay consecutive when the span holds a null.
  int number = 1;
  for (CPhotoItem* item : job.items) {
    if (item == nullptr) continue;
    // Every photo takes a unique base even in images-only mode, so pictures of equal titles never
    // share a file.
    const std::string base = UniqueBase(FileBaseOfTitle(item->GetTitle()), used);
    FileRow row;
    row.title = "(" + std::to_string(number++) + ") " + item->GetTitle();
    row.image_name = base + PictureExtensionOf(job.device);
    row.page_name = pages ? base + ext : Text(IDS_NONE);
    row.item = item;
    rows.push_back(row);
  }
  return rows;
}

bool WriteLinkPage(const std::string& path, const std::vector<FileRow>& rows, bool skip_first,
                   const std::string& title, const std::string& meta, const std::string& base_folder) {
  PageText page;
  page.Head(meta, title);
  if (!base_folder.empty())
    page.Line("<BASE href=\"" + Attr(ui::FileUrl(base_folder)) + "\" target=\"preview\">");
  page.Line("</HEAD>");
  page.Line("<BODY>");
  page.Line("<CENTER>");
  page.Line(ui::HtmlEscape(title));
  page.Line("</CENTER>");
  page.Line("<UL>");
  for (size_t r = skip_first ? 1 : 0; r < rows.size(); ++r) {
    const std::string name = rows[r].item ? rows[r].item->GetTitle() : std::string();
    page.Line("<LI><A href=\"" + Link(rows[r].page_name) + "\">" + ui::HtmlEscape(name) + "</A><BR>");
  }
  page.Line("</UL>");
  page.Line("</BODY>");
  page.Line("</HTML>");
  return page.Write(path) >= 0;
}

CreateResult CreateFiles(const PageJob& job, std::vector<FileRow>& rows,
                         const std::function<void(size_t)>& report) {
  // An empty plan or missing settings writes nothing and reports no row.
  if (rows.empty() || job.settings == nullptr) return CreateResult::nothing;
  const CWebCreateSettings& s = *job.settings;
  const std::string& out = s.output_folder;
  const std::string& temp = job.temp_folder;
  const bool pages = s.images_only == 0;
  const int device = job.device;
  const std::string meta = MetaBlockOf(device);
  const auto changed = [&](size_t r) {
    if (report) report(r);
  };

  // The index row counts only in page mode; with a FillFileList plan in images-only mode there is
  // none, so `first` is 0 and rows[0] is a photo.
  const bool index_row = pages && HasIndexRow(rows);
  const size_t first = index_row ? 1 : 0;
  if (!pages) {
    // With no temporary folder the drafts cannot be made, so images-only fails here before any
    // picture is written.
    bool ok = !temp.empty() && WriteThumbnailPage(job, rows, temp + kThumbnailDraftName);
    if (ok) {
      const std::string first_image = rows[0].item ? out + rows[0].image_name : std::string();
      // The upload draft links the filled thumbnail page where the upload pages go, but the folder
      // page in the temporary folder; an index-less first row leaves the connect path empty.
      TemplateValues values = {
          {"%THUMBNAIL_FILE%", (job.upload_folder.empty() ? temp : job.upload_folder) + kThumbnailPageName},
          {"%CONNECT_PATH%", first_image},
          {"%FOLDER_FILE%", temp + kFolderPageName},
          {"%QTV_PATH%", job.html_folder},
      };
      ok = CopyTemplate(job.html_folder + kUploadTemplateName, temp + kUploadDraftName, values) ==
           TemplateResult::ok;
    }
    if (!ok) {
      if (job.prompter) job.prompter->message(IDS_OPEN_FAILED, Text(IDS_OPEN_FAILED));
      return CreateResult::open_failed;
    }
  }

  // The rows whose page this run wrote, for the index and the preview's list.
  std::vector<FileRow> written_pages;
  // The byte limit applies to pages for i-mode and J-Sky only.
  const bool limit = s.size_limit != 0 && device != DEVICE_QUIRL && pages;
  // The index row is skipped here; each photo row reports at least twice, once as working and once
  // with its outcome.
  for (size_t r = first; r < rows.size(); ++r) {
    FileRow& row = rows[r];
    if (row.item == nullptr) continue;
    row.size.clear();
    row.status = Text(IDS_WORKING);
    changed(r);

    const std::string image_path = out + row.image_name;
    // `limit` holds only for i-mode or J-Sky pages with a size limit set; a negative result marks
    // the row failed and writes no page.
    const int result = row.item->WriteImage(image_path, limit, s.page_size);
    if (result < 0) {
      row.status = Text(IDS_FAILED);
      changed(r);
      continue;
    }
    // Size starts as the picture's bytes; in page mode the page's bytes are added, so the column
    // shows both.
    long long size = GetFileByteSize(image_path);
    if (pages) {
      PageText page;
      page.Head(meta, row.item->GetTitle());
      page.Line("</HEAD>");
      page.Line("<BODY>");
      page.Line("<CENTER>");
      const std::string h = Num(job.target_height), w = Num(job.target_width);
      // Handheld pages embed the picture with EBDHEIGHT and EBDWIDTH only when it fits 153 by 115.
      const bool embedded = device == DEVICE_QUIRL && job.target_width <= 153 && job.target_height <= 115;
      if (embedded)
        page.Line("<IMG src=\"" + Link(row.image_name) + "\" EBDHEIGHT=\"" + h + "\" EBDWIDTH=\"" + w +
                  "\" height=\"" + h + "\" width=\"" + w + "\" alt=\"" + Attr(row.item->GetTitle()) +
                  "\"><BR>");
      else
        page.Line("<IMG src=\"" + Link(row.image_name) + "\" height=\"" + h + "\" width=\"" + w +
                  "\" alt=\"" + Attr(row.item->GetTitle()) + "\"><BR>");
      // Neighbours are rows of the plan: the first photo row gets only "next" (key 3), the last
      // only "previous" (key 1), a lone photo neither.
      const bool has_prev = r > first, has_next = r + 1 < rows.size();
      if (has_prev && has_next)
        page.Line(KeyLink(rows[r - 1].page_name, 1, device, PreviousLabel(device)) + "\u3000" +
                  KeyLink(rows[r + 1].page_name, 3, device, NextLabel(device)));
      else if (has_next)
        page.Line(KeyLink(rows[r + 1].page_name, 3, device, NextLabel(device)));
      else if (has_prev)
        page.Line(KeyLink(rows[r - 1].page_name, 1, device, PreviousLabel(device)));
      // i-mode pages with an index also get key 2 to the index, with an empty label.
      if (device == DEVICE_IMODE && index_row) page.Line(KeyLink(rows[0].page_name, 2, device, ""));
      page.Line("</CENTER>");
      page.Line("</BODY>");
      page.Line("</HTML>");
      const long long page_bytes = page.Write(out + row.page_name);
      // A failed page leaves the row without a size and out of written_pages, so neither list
      // links it.
      if (page_bytes < 0) {
        row.status = Text(IDS_FAILED);
        changed(r);
        continue;
      }
      size += page_bytes;
      written_pages.push_back(row);
    }
    row.size = Num(size);
    row.status = StatusOf(result, device, s.page_size);
    changed(r);
  }

  if (pages) {
    // The lists come last and link only the pages this run wrote, so a
    // page lost to a full disk is never linked. The preview's list: a
    // failure shows when the preview opens.
    if (!temp.empty())
      WriteLinkPage(temp + kLinkPageName, written_pages, false, Text(IDS_INDEX_TITLE), meta, out);
    if (index_row) {
      // The index links from its own folder, so no BASE is given; its size is read back from the
      // written file.
      if (WriteLinkPage(out + rows[0].page_name, written_pages, false, s.index_title, meta, "")) {
        rows[0].size = Num(GetFileByteSize(out + rows[0].page_name));
        rows[0].status = Text(IDS_DONE);
      } else {
        rows[0].status = Text(IDS_FAILED);
      }
      changed(0);
    }
  }
  // Returned even when rows failed; each row's status tells its outcome.
  return CreateResult::written;
}

}  // namespace qtv
