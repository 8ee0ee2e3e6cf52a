// Minisign signatures: the public key of the configuration and the check of a
// download against the signature its release names.
#pragma once

#include "framework/result.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace norvane {

struct MinisignKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> public_key{};
};

// Reads the Base64 text of a minisign public-key file.
Result<MinisignKey> read_minisign_key(std::string_view base64_key_file);

// Checks `data` against the Base64 text of a minisign signature file: the
// pre-hashed form ("ED", over BLAKE2b-512 of the data) or the legacy form ("Ed",
// over the data itself), then the global signature over the signature and the
// trusted comment. Unit when both hold, else the failure's text.
Result<Unit> verify_minisign(const MinisignKey& key, std::string_view base64_signature_file,
                             std::string_view data);

}  // namespace norvane
