// page_template.h - the page templates of the data folder's "Html/" and the
// one copier that fills their placeholders.
//
// Templates are the project's own UTF-8 files. The copier reads whole lines
// (a CR before the line end is dropped), fills every placeholder it is given
// in one pass from left to right (a filled value is never searched again),
// and writes the page in CP932 with CRLF through a temporary file. Each
// placeholder has one role, so a value is always written the same way:
//
// | placeholder | role | written as |
// |---|---|---|
// | %OUTPUT_PATH% | text | escaped text (a folder shown to the user) |
// | %CONTENTS_FILE%, %THUMBNAIL_FILE%, %FOLDER_FILE%, %UPLOAD_FILE%, %QTV_PATH% | file | file URL of the path
// given | | %CONNECT_PATH% | upload link | "%UPLOAD_PATH%=" + the percent-encoded path given | |
// %UPLOAD_PATH% | url | the URL given, escaped for an attribute |
//
// A placeholder without a value (%UPLOAD_PATH% in the drafts) stays as it is.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qtv {

enum class PlaceholderRole { text, file, upload_link, url };

// The role of a placeholder ("%QTV_PATH%"), or false when it is none.
bool PlaceholderRoleOf(const std::string& name, PlaceholderRole& role);

// Placeholder name ("%QTV_PATH%") and its raw value (a path, a text, a URL).
using TemplateValues = std::vector<std::pair<std::string, std::string>>;

// One line of a template with the values filled, in UTF-8.
std::string FillTemplateLine(const std::string& line, const TemplateValues& values);

enum class TemplateResult { ok, template_unreadable, write_failed };
// Copies the template at `from` to the page `to`, filling `values`.
TemplateResult CopyTemplate(const std::string& from, const std::string& to, const TemplateValues& values);

// Preview templates by device and target width: "preview.htm" and
// "preview-l.htm" (i-mode), "preview_qr.htm" (handheld), "preview_j.htm" and
// "preview_j-l.htm" (J-Sky); the larger ones from a width of 97.
const char* PreviewTemplateOf(int device, int target_width);

}  // namespace qtv
