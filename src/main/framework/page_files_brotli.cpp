// Reading a compressed embedded file back with brotli.
#include "framework/page_files.hpp"

#include <brotli/decode.h>

namespace norvane {

std::optional<std::string> decompress_embedded(const EmbeddedFile& file) {
  std::string out(file.original_size, '\0');
  std::size_t out_size = out.size();
  const auto rc = BrotliDecoderDecompress(file.size, file.data, &out_size, reinterpret_cast<std::uint8_t*>(out.data()));
  if (rc != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  out.resize(out_size);
  return out;
}

}  // namespace norvane
