// image_list.h - image-list files handed to the image programs.
//
// An image list is an INI file: "ItemNum" of section "Document Information"
// gives the number n of images, and section "Image<i>" (i = 1 to n, written
// without leading zeros) gives one image's path as "FileName". Missing
// sections are skipped. Only sections that exist are visited, so a huge
// "ItemNum" costs nothing; the path is taken whole, whatever its length.
#pragma once

#include <string>
#include <vector>

#include "ini_file.h"

namespace ui {

// The image paths of a parsed list, in the order of their numbers; empty
// "FileName" values are left out.
std::vector<std::string> ReadImageList(const IniFile& ini);

// Loads and reads an image-list file; a file that is missing, unreadable or
// above IniFile::kMaxFileSize gives no paths.
std::vector<std::string> ReadImageListFile(const std::string& path);

}  // namespace ui
