// The tables that the build generates from the page files, the host script and the icons.
#pragma once

#include "framework/page_files.hpp"

#include <map>
#include <string>

namespace norvane {

std::map<std::string, EmbeddedFile> page_file_table();
std::map<std::string, EmbeddedFile> host_file_table();

}  // namespace norvane
