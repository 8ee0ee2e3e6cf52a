// The Windows program links no brotli decoder (the system has none to offer): the
// web view decodes the page files itself, and the host's own files are embedded
// uncompressed, so nothing here ever needs to decompress.
#include "framework/page_files.hpp"

namespace norvane {

std::optional<std::string> decompress_embedded(const EmbeddedFile&) { return std::nullopt; }

}  // namespace norvane
