// The minisign check of a download, against signatures made by Debian's minisign.
#include "app/update/minisign.hpp"
#include "update_test_bed.hpp"

namespace norvane::testing {
namespace {

// One shared text for every malformed signature or key, whatever part is broken.
constexpr const char* kBadEncoding = "Invalid encoding in minisign data";

// The signature file's text with one of its lines replaced.
std::string with_line(const std::string& sig_file, std::size_t index, const std::string& line) {
  // Splits on '\n'. lines.at throws std::out_of_range for a missing line, and the rebuilt text
  // ends every line with '\n'.
  std::vector<std::string> lines;
  std::istringstream in(sig_file);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  lines.at(index) = line;
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Base64 never decodes to more bytes than its text has, so a buffer of the input's length
// suffices; `n` receives the decoded length and the buffer is cut to it.
std::string decoded(const std::string& base64) {
  std::string out(base64.size(), '\0');
  std::size_t n = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), base64.data(), base64.size(), nullptr,
                    &n, nullptr, sodium_base64_VARIANT_ORIGINAL);
  out.resize(n);
  return out;
}

// Returns line `index`, counting from 0.
std::string line_of(const std::string& text, std::size_t index) {
  std::istringstream in(text);
  std::string l;
  for (std::size_t i = 0; i <= index; ++i) std::getline(in, l);
  return l;
}

class UpdateSignature : public ::testing::Test {
 protected:
  UpdateTestBed& bed = UpdateTestBed::get();
  // A script header followed by 5000 non-text bytes.
  std::string data = std::string("#!/bin/sh\necho installer\n") + std::string(5000, '\x7f');
  MinisignKey key;

  // sodium_init must succeed before decoded() calls into libsodium. The data is written into the
  // bed so that minisign signs exactly these bytes.
  void SetUp() override {
    ASSERT_TRUE(::sodium_init() >= 0);
    bed.put("signed.bin", data);
    auto k = read_minisign_key(bed.pubkey());
    ASSERT_TRUE(k.ok()) << k.error();
    key = k.value();
  }
};

TEST_F(UpdateSignature, AcceptsThePrehashedAndTheLegacyForm) {
  const std::string prehashed = bed.sign("signed.bin");
  EXPECT_EQ(decoded(line_of(decoded(prehashed), 1)).substr(0, 2), "ED");
  EXPECT_TRUE(verify_minisign(key, prehashed, data).ok()) << verify_minisign(key, prehashed, data).error();
  const std::string legacy = bed.sign("signed.bin", /*legacy=*/true);
  EXPECT_EQ(decoded(line_of(decoded(legacy), 1)).substr(0, 2), "Ed");
  EXPECT_TRUE(verify_minisign(key, legacy, data).ok()) << verify_minisign(key, legacy, data).error();
}

TEST_F(UpdateSignature, RefusesEveryAlteredOrForeignSignature) {
  const std::string file = decoded(bed.sign("signed.bin"));
  const std::string legacy_file = decoded(bed.sign("signed.bin", true));
  const std::string other = bed.sign("signed.bin", false, "other");
  std::string flipped_data = data;
  flipped_data[100] ^= 1;
  std::string sig_raw = decoded(line_of(file, 1));
  std::string flipped_sig = sig_raw;
  // The raw signature is 2 algorithm bytes, 8 key-id bytes and 64 signature bytes, so byte 40
  // falls inside the signature proper. Cutting it to 73 bytes makes it one byte short.
  flipped_sig[40] ^= 1;
  std::string unknown_alg = sig_raw;
  // Turns the algorithm name into one that is not supported.
  unknown_alg[1] = 'x';
  const auto b64 = UpdateTestBed::base64;

  struct Case {
    const char* name;
    std::string signature;  // Base64 of the signature file
    std::string data;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"a flipped byte in the download", b64(file), flipped_data, "The signature verification failed"},
      {"a flipped byte in the legacy download", b64(legacy_file), flipped_data, "The signature verification failed"},
      {"a flipped byte in the signature", b64(with_line(file, 1, b64(flipped_sig))), data,
       "The signature verification failed"},
      {"an edited trusted comment", b64(with_line(file, 2, "trusted comment: release 9.9.9")), data,
       "The signature verification failed"},
      {"another key", other, data, "The signature was created with a different key than the one provided"},
      {"not Base64", "%%%not base64%%%", data, kBadEncoding},
      {"a signature line that is not Base64", b64(with_line(file, 1, "@@@@")), data, kBadEncoding},
      {"a short signature", b64(with_line(file, 1, b64(sig_raw.substr(0, 73)))), data, kBadEncoding},
      {"a long global signature", b64(with_line(file, 3, b64(std::string(65, 'g')))), data, kBadEncoding},
      {"no trusted comment", b64(with_line(file, 2, "comment: release")), data, kBadEncoding},
      {"an unknown algorithm", b64(with_line(file, 1, b64(unknown_alg))), data, "Unsupported signature algorithm"},
      {"an empty signature", "", data, kBadEncoding},
  };
  for (const Case& c : cases) {
    const auto result = verify_minisign(key, c.signature, c.data);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error(), c.failure) << c.name;
  }
}

// The key line is Base64 of 2 algorithm bytes, an 8-byte key id and a 32-byte key, 42 bytes in
// all. So 41 bytes is one short, and "ED" is not a key algorithm. A comment line alone and a key
// line without its comment line are also refused.
TEST_F(UpdateSignature, RefusesAPublicKeyThatCannotBeRead) {
  const std::string pub = read_bytes(bed.dir() + "/key.pub");
  const auto b64 = UpdateTestBed::base64;
  const std::string raw = decoded(line_of(pub, 1));
  std::string other_alg = raw;
  other_alg[1] = 'D';
  for (const std::string& bad :
       {std::string("not base64!"), std::string(""), b64("untrusted comment: x\n"),
        b64(line_of(pub, 1) + "\n"), b64(with_line(pub, 1, b64(raw.substr(0, 41)))),
        b64(with_line(pub, 1, b64(other_alg)))}) {
    const auto key = read_minisign_key(bad);
    ASSERT_FALSE(key.ok()) << bad;
    EXPECT_EQ(key.error(), kBadEncoding);
  }
  EXPECT_EQ(bed.pubkey().size(), 152u);  // the configured form
}

}  // namespace
}  // namespace norvane::testing
