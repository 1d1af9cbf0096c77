// web_create_settings.cpp - the wizard's choices and their profile values.
#include "web_create_settings.h"

#include "key_store.h"
#include "qtv_settings.h"
#include "qtv_strings.h"
#include "utilities.h"

namespace qtv {

// The title and file come from the string table; the output folder gets a trailing separator, so a
// folder such as "/docs" becomes "/docs/".
CWebCreateSettings::CWebCreateSettings(const std::string& documents_folder)
    : index_title(LoadString(IDS_INDEX_TITLE)),
      index_file(LoadString(IDS_INDEX_FILE)),
      output_folder(documents_folder) {
  AddTrailingBackslash(output_folder);
}

// The delegation sets the defaults first, so each stored value read afterwards overrides one of
// them.
CWebCreateSettings::CWebCreateSettings(const platform::Profile& p, const std::string& documents_folder)
    : CWebCreateSettings(documents_folder) {
  using namespace qtv_settings;
  using platform::read;
  size_limit = read(p, kGifLimitSize);
  page_size = read(p, kPageSize);
  index_page = read(p, kIndexPage);
  std::string file = read(p, kIndexFile);
  if (!file.empty()) index_file = file;
  std::string title = read(p, kIndexTitle);
  if (!title.empty()) index_title = title;
  html_ext = read(p, kHtmlExt);
  std::string folder = read(p, kOutputDirectory);
  // An empty stored folder keeps the documents folder given to the constructor.
  if (!folder.empty()) {
    output_folder = folder;
    AddTrailingBackslash(output_folder);
  }
}

// Each write is on the left of &&, so it runs even after an earlier one failed, and ok only
// gathers the results; written the other way round, one refusal would skip every later setting.
bool CWebCreateSettings::Save(platform::Profile& p) const {
  using namespace qtv_settings;
  using platform::write;
  bool ok = write(p, kGifLimitSize, size_limit);
  ok = write(p, kPageSize, page_size) && ok;
  ok = write(p, kIndexPage, index_page) && ok;
  ok = write(p, kIndexFile, index_file) && ok;
  ok = write(p, kIndexTitle, index_title) && ok;
  ok = write(p, kHtmlExt, html_ext) && ok;
  ok = write(p, kOutputDirectory, output_folder) && ok;
  return ok;
}

}  // namespace qtv
