// web_create_settings.h - the choices of the web page wizard, kept in the
// profile's "Options" section: size limit, page size, index page, index
// file and title, page extension and output folder. The images-only flag is
// not stored: the image-output command sets it.
#pragma once

#include <string>

namespace platform {
class Profile;
}

namespace qtv {

class CWebCreateSettings {
 public:
  // The defaults: no limit, an index page "index" titled "画像の一覧",
  // ".htm", 5 KB pages, the documents folder as output.
  explicit CWebCreateSettings(const std::string& documents_folder = {});
  // Reads the seven stored values over the defaults; an empty index title
  // or file gives the default, the output folder always ends in "/".
  CWebCreateSettings(const platform::Profile& profile, const std::string& documents_folder);
  virtual ~CWebCreateSettings() = default;

  // Writes the seven stored values; false when the store refused one.
  bool Save(platform::Profile& profile) const;

  // ".html" for extension 1, else ".htm".
  std::string Extension() const { return html_ext == 1 ? ".html" : ".htm"; }

  int size_limit = 0;         // "GIF Limit Size": 1 keeps pages under the page size
  int index_page = 1;         // "Index Page"
  std::string index_title;    // "Index Title"
  std::string index_file;     // "Index File", without extension
  int html_ext = 0;           // "HTML Ext": 0 ".htm", 1 ".html"
  int images_only = 0;        // not stored
  int page_size = 0;          // "Page Size": 0 5 KB, 1 10 KB (i-mode)
  std::string output_folder;  // "Output Directory", ends in "/"
};

}  // namespace qtv
