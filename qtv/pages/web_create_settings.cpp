// web_create_settings.cpp - the wizard's choices and their profile values.
#include "web_create_settings.h"

#include "key_store.h"
#include "qtv_strings.h"
#include "utilities.h"

namespace qtv {

CWebCreateSettings::CWebCreateSettings(const std::string& documents_folder)
    : index_title(LoadString(IDS_INDEX_TITLE)),
      index_file(LoadString(IDS_INDEX_FILE)),
      output_folder(documents_folder) {
  AddTrailingBackslash(output_folder);
}

CWebCreateSettings::CWebCreateSettings(const platform::Profile& p, const std::string& documents_folder)
    : CWebCreateSettings(documents_folder) {
  size_limit = p.get_int(kOptionsSection, kGifLimitSizeValue, 0);
  page_size = p.get_int(kOptionsSection, kPageSizeValue, 0);
  index_page = p.get_int(kOptionsSection, kIndexPageValue, 1);
  std::string file = p.get_string(kOptionsSection, kIndexFileValue);
  if (!file.empty()) index_file = file;
  std::string title = p.get_string(kOptionsSection, kIndexTitleValue);
  if (!title.empty()) index_title = title;
  html_ext = p.get_int(kOptionsSection, kHtmlExtValue, 0);
  std::string folder = p.get_string(kOptionsSection, kOutputDirectoryValue);
  if (!folder.empty()) {
    output_folder = folder;
    AddTrailingBackslash(output_folder);
  }
}

bool CWebCreateSettings::Save(platform::Profile& p) const {
  bool ok = p.write_int(kOptionsSection, kGifLimitSizeValue, size_limit);
  ok = p.write_int(kOptionsSection, kPageSizeValue, page_size) && ok;
  ok = p.write_int(kOptionsSection, kIndexPageValue, index_page) && ok;
  ok = p.write_string(kOptionsSection, kIndexFileValue, index_file) && ok;
  ok = p.write_string(kOptionsSection, kIndexTitleValue, index_title) && ok;
  ok = p.write_int(kOptionsSection, kHtmlExtValue, html_ext) && ok;
  ok = p.write_string(kOptionsSection, kOutputDirectoryValue, output_folder) && ok;
  return ok;
}

}  // namespace qtv
