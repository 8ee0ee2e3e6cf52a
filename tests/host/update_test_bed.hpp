// The update test bed for host tests: keys made at test time (its own certificate
// authority, minisign key pairs) and the loopback HTTPS server of tests/update-bed,
// started once per test program and ended with it.
#pragma once

#include "command_test_support.hpp"

#include <sodium.h>
#include <signal.h>
#include <spawn.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace norvane::testing {

class UpdateTestBed {
 public:
  static UpdateTestBed& get() {
    static UpdateTestBed bed;
    return bed;
  }

  const std::string& dir() const { return dir_.path(); }
  std::string ca_file() const { return dir_ / "ca.pem"; }
  std::string url(const std::string& route) const { return "https://127.0.0.1:" + port_ + "/" + route; }
  bool ready() const { return !port_.empty(); }

  void put(const std::string& name, const std::string& bytes) const { write_bytes(dir_ / name, bytes); }

  // Base64 of the minisign public-key file of key pair `key` ("key" or "other").
  std::string pubkey(const std::string& key = "key") const { return base64(read_bytes(dir_ / (key + ".pub"))); }

  // Base64 of the minisign signature file of `name`, made with Debian's minisign.
  std::string sign(const std::string& name, bool legacy = false, const std::string& key = "key") const {
    const std::string sig = dir_ / (name + ".minisig");
    const std::string cmd = "minisign -S -q" + std::string(legacy ? " -l" : "") + " -s '" + (dir_ / (key + ".sec")) +
                            "' -m '" + (dir_ / name) + "' -x '" + sig + "' -t 'release " + name + "' </dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return base64(read_bytes(sig));
  }

  // The request lines the server recorded so far.
  std::string requests() const { return read_bytes(dir_ / "requests.log"); }

  static std::string base64(const std::string& bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
  }

  ~UpdateTestBed() {
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
  }

 private:
  UpdateTestBed() {
    const std::string source = NORVANE_SOURCE_DIR;
    const std::string make = "sh '" + source + "/tests/update-bed/make-bed.sh' '" + dir_.path() + "'";
    if (std::system(make.c_str()) != 0) return;
    const std::string script = source + "/tests/update-bed/server.py";
    const std::string port_file = dir_ / "port";
    const std::string root = dir_.path(), cert = dir_ / "server.pem", key = dir_ / "server.key";
    std::vector<std::string> argv_text = {"python3", script, "--root", root, "--cert", cert, "--key", key,
                                          "--port-file", port_file, "--lifetime", "600", "--stall", "20"};
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawnp(&server_, "python3", nullptr, nullptr, argv.data(), environ) != 0) return;
    for (int i = 0; i < 200 && port_.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      port_ = read_bytes(port_file);
    }
  }

  ScratchFolder dir_;
  pid_t server_ = 0;
  std::string port_;
};

}  // namespace norvane::testing
