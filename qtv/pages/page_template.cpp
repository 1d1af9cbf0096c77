// page_template.cpp - the template copier.
#include "page_template.h"

#include <cstring>

#include "base_file.h"
#include "convert_settings.h"
#include "html_text.h"

namespace qtv {

namespace {

// Templates are small pages; anything larger is not one of ours.
constexpr size_t kMaxTemplateSize = size_t(1) << 20;

struct RoleEntry {
  const char* name;
  PlaceholderRole role;
};
// A name not in this table is never filled, even when a value is supplied for it; the role decides
// how the value is written.
constexpr RoleEntry kRoles[] = {
    {"%OUTPUT_PATH%", PlaceholderRole::text},         {"%CONTENTS_FILE%", PlaceholderRole::file},
    {"%THUMBNAIL_FILE%", PlaceholderRole::file},      {"%FOLDER_FILE%", PlaceholderRole::file},
    {"%UPLOAD_FILE%", PlaceholderRole::file},         {"%QTV_PATH%", PlaceholderRole::file},
    {"%CONNECT_PATH%", PlaceholderRole::upload_link}, {"%UPLOAD_PATH%", PlaceholderRole::url},
};

std::string Written(PlaceholderRole role, const std::string& value) {
  switch (role) {
    case PlaceholderRole::text:
      return ui::HtmlEscape(value);
    case PlaceholderRole::file:
      return ui::HtmlEscape(ui::FileUrl(value));
    case PlaceholderRole::upload_link:
      // Leaves the "%UPLOAD_PATH%" mark for FillUploadPage and percent-encodes the path;
      // FillTemplateLine does not rescan what it inserts, so the mark survives.
      return "%UPLOAD_PATH%=" + ui::PercentEncode(value, true);
    case PlaceholderRole::url:
      return ui::HtmlEscape(value);
  }
  // Reached only for a role value outside the enumerators.
  return {};
}

}  // namespace

// Exact, case-sensitive match including both "%" signs.
bool PlaceholderRoleOf(const std::string& name, PlaceholderRole& role) {
  for (const RoleEntry& e : kRoles)
    if (name == e.name) {
      role = e.role;
      return true;
    }
  return false;
}

std::string FillTemplateLine(const std::string& line, const TemplateValues& values) {
  std::string out;
  size_t i = 0;
  while (i < line.size()) {
    size_t pct = line.find('%', i);
    if (pct == std::string::npos) {
      out.append(line, i, std::string::npos);
      break;
    }
    out.append(line, i, pct - i);
    i = pct;
    bool filled = false;
    // Values are tried in their given order at each "%"; the first whose name matches here and has
    // a role wins.
    for (const auto& [name, value] : values) {
      PlaceholderRole role;
      if (!name.empty() && line.compare(i, name.size(), name) == 0 && PlaceholderRoleOf(name, role)) {
        out += Written(role, value);
        i += name.size();
        filled = true;
        break;
      }
    }
    // No match: the "%" is copied and scanning resumes one byte on, so "%%QTV_PATH%" keeps the
    // first "%" and fills the rest.
    if (!filled) out += line[i++];
  }
  return out;
}

TemplateResult CopyTemplate(const std::string& from, const std::string& to, const TemplateValues& values) {
  base_bytes bytes{};
  if (base_read_file(from.c_str(), 0, kMaxTemplateSize, &bytes) != BASE_READ_OK)
    return TemplateResult::template_unreadable;
  std::string text(reinterpret_cast<const char*>(bytes.data), bytes.size);
  base_free_bytes(&bytes);

  std::string page;
  size_t start = 0;
  // A final "\n" ends the loop with no extra empty line; a last line without one still gets CRLF.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Each filled line goes through the same CP932 conversion as generated pages, after the values
    // are escaped.
    page += ui::Cp932WithReferences(FillTemplateLine(line, values)) + "\r\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (base_replace_file(to.c_str(), page.data(), page.size(), BASE_MODE_KEEP) != 0)
    return TemplateResult::write_failed;
  return TemplateResult::ok;
}

const char* PreviewTemplateOf(int device, int target_width) {
  switch (device) {
    case DEVICE_QUIRL:
      return "preview_qr.htm";
    case DEVICE_JSKY:
      // Widths up to 96 take the small preview; wider targets take the "-l" file.
      return target_width <= 96 ? "preview_j.htm" : "preview_j-l.htm";
    default:
      return target_width <= 96 ? "preview.htm" : "preview-l.htm";
  }
}

}  // namespace qtv
