/*
 * Reads minisign public keys and checks minisign signatures with libsodium; the key file and the
 * signature file each arrive as Base64 of their whole text. Both entry points first make sure
 * libsodium is initialised, decode the outer Base64, split the text into lines and decode the
 * inner Base64 lines, rejecting any line count, prefix or size that does not match.
 * verify_minisign takes a key that read_minisign_key produced. It compares the key id, checks the
 * Ed25519 signature over the data or its BLAKE2b-512 digest, then checks the global signature over
 * that signature and the trusted comment.
 */
#include "app/update/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <optional>
#include <vector>

namespace norvane {
namespace {

constexpr const char* kBadEncoding = "Invalid encoding in minisign data";
constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

bool sodium_ready() {
  // The function-local static makes sodium_init run once per process, and every later call gets
  // that same answer.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<std::string> from_base64(std::string_view text) {
  // Every 4 Base64 characters decode to at most 3 bytes, plus 3 spare; for example, 56 characters
  // reserve 45 bytes, and the buffer is then cut to the length actually decoded.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // With no ignore set, any whitespace or stray character stops decoding, and the end check turns
  // that partial decode into a failure rather than accepting trailing text.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                        nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// The file's lines without their line ends (LF or CR LF); a last empty line is dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return lines;
}

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

Result<MinisignKey> read_minisign_key(std::string_view base64_key_file) {
  if (!sodium_ready()) return Failure{"libsodium could not be initialised"};
  const auto file = from_base64(base64_key_file);
  if (!file) return Failure{kBadEncoding};
  const auto lines = lines_of(*file);
  // A public-key file is exactly an untrusted comment and the key line. Because lines_of yields no
  // line after a final line end, a file ending in a newline still counts as two lines.
  if (lines.size() != 2 || lines[0].substr(0, kUntrusted.size()) != kUntrusted) return Failure{kBadEncoding};
  const auto raw = from_base64(lines[1]);
  // The decoded key line is 42 bytes: the tag "Ed", an 8-byte key id at offset 2 and the 32-byte
  // Ed25519 public key at offset 10.
  if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0) return Failure{kBadEncoding};
  MinisignKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.public_key.data(), raw->data() + 10, 32);
  return key;
}

Result<Unit> verify_minisign(const MinisignKey& key, std::string_view base64_signature_file,
                             std::string_view data) {
  if (!sodium_ready()) return Failure{"libsodium could not be initialised"};
  const auto file = from_base64(base64_signature_file);
  if (!file) return Failure{kBadEncoding};
  const auto lines = lines_of(*file);
  // The lines come in a fixed order: untrusted comment, signature line, trusted comment, global
  // signature line.
  if (lines.size() != 4 || lines[0].substr(0, kUntrusted.size()) != kUntrusted ||
      lines[2].substr(0, kTrusted.size()) != kTrusted) {
    return Failure{kBadEncoding};
  }
  const auto sig = from_base64(lines[1]);
  const auto global = from_base64(lines[3]);
  // The signature line decodes to 74 bytes (2-byte algorithm, 8-byte key id and 64-byte
  // signature), and the global signature line to exactly crypto_sign_BYTES.
  if (!sig || sig->size() != 74 || !global || global->size() != crypto_sign_BYTES) return Failure{kBadEncoding};
  const std::string_view algorithm(sig->data(), 2);
  if (algorithm != "ED" && algorithm != "Ed") return Failure{"Unsupported signature algorithm"};
  // The key id is compared before any cryptographic check, so a signature made with another key
  // gets its own message.
  if (std::memcmp(sig->data() + 2, key.key_id.data(), 8) != 0) {
    return Failure{"The signature was created with a different key than the one provided"};
  }
  const std::string_view signature(sig->data() + 10, crypto_sign_BYTES);

  bool valid;
  // In the pre-hashed form the signature covers the unkeyed 64-byte BLAKE2b digest of the data,
  // not the data itself.
  if (algorithm == "ED") {
    unsigned char digest[crypto_generichash_BYTES_MAX];  // BLAKE2b-512
    crypto_generichash(digest, sizeof digest, bytes(data), data.size(), nullptr, 0);
    valid = crypto_sign_verify_detached(bytes(signature), digest, sizeof digest, key.public_key.data()) == 0;
  } else {
    valid = crypto_sign_verify_detached(bytes(signature), bytes(data), data.size(), key.public_key.data()) == 0;
  }
  if (!valid) return Failure{"The signature verification failed"};

  // The trusted comment is covered by the global signature, so it cannot be swapped.
  std::string signed_comment(signature);
  // The signed message is the 64 raw signature bytes followed by the comment text with its
  // "trusted comment: " prefix removed.
  signed_comment += lines[2].substr(kTrusted.size());
  if (crypto_sign_verify_detached(bytes(*global), bytes(signed_comment), signed_comment.size(),
                                  key.public_key.data()) != 0) {
    return Failure{"The signature verification failed"};
  }
  return Unit{};
}

}  // namespace norvane
