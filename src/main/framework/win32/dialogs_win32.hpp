// The pieces of the Windows dialogs that do not need a user: filter specs and the
// known Documents folder.
#pragma once

#include "framework/dialogs.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace norvane::win32 {

// Each filter as the common item dialog takes it: its display name, and its
// extensions as "*.md;*.txt" ("*" becomes "*.*").
std::vector<std::pair<std::wstring, std::wstring>> filter_specs(const std::vector<DialogFilter>& filters);

// The known folder FOLDERID_Documents, or none.
std::optional<std::string> known_documents_folder();

}  // namespace norvane::win32
