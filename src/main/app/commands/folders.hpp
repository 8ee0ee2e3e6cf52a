// Folder listings for the sidebar: sub-folders first, then the Markdown and text
// files, each group ordered by lower-cased name. Names beginning with "." are left out.
#pragma once

#include "app/commands/records.hpp"
#include "framework/fs.hpp"
#include "framework/invocation.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace norvane {

// The extensions that count as documents, both here and in the open dialog's filter.
inline constexpr std::array<const char*, 6> kDocumentExtensions = {"md",  "markdown", "mdown",
                                                                    "mkd", "mdwn",     "txt"};

// True when `name`'s extension (after its last "."), fully lower-cased, is one of
// kDocumentExtensions.
bool has_document_extension(std::string_view name);

// `folder` joined with `name`: the system's separator goes between unless `folder`
// already ends in a separator.
using fs::path_join;

// Lists the folder at `path` (the system's bytes); entry paths are built from
// `folder_text`, the folder as the page knows it.
Result<std::vector<FolderEntry>> read_dir(const std::string& path, std::string_view folder_text);

FolderResult list_folder(const std::string& path);

void read_dir_command(Invocation& inv);
void open_dir_dialog_command(Invocation& inv);

}  // namespace norvane
