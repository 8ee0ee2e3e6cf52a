// The update's cost for a 100 MiB release served by the loopback test bed: the
// download held in memory and verified (rate and peak memory), the signature check
// alone (pre-hashed and legacy form), and curl fetching the same file for comparison.
// Usage: bench_update [MiB]   (default 100; needs python3, openssl, minisign, curl)
#include "app/update/updater.hpp"

#include <sodium.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The peak resident size since the last reset_peak(), from /proc/self/status.
double peak_mib() {
  // VmHWM is given in kB: a value of 204800 after the six-character tag comes out as 200 MiB. With
  // no such line the answer is 0.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  }
  return 0;
}

// Writing 5 to clear_refs resets the kernel's high-water mark, so VmHWM starts again from the
// current resident size.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string base64(const std::string& bytes) {
  // The length libsodium gives counts the closing NUL, which is cut after encoding: 3 bytes give 4
  // characters, not 5.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

// std::system's raw status: 0 only when the shell ran the command and it exited with 0.
int run(const std::string& command) { return std::system(command.c_str()); }

}  // namespace

int main(int argc, char** argv) {
  using namespace norvane;
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
  if (sodium_init() < 0) return 1;
  std::string dir = (fs::temp_directory_path() / "norvane-bench-update-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) return 1;
  const std::string bed = std::string(NORVANE_SOURCE_DIR) + "/tests/update-bed";
  // The keys and certificates read below from the scratch folder are expected from this script; a
  // nonzero exit ends the run.
  if (run("sh '" + bed + "/make-bed.sh' '" + dir + "'") != 0) return 1;

  {
    // Kept in a block so the string is freed before the download's peak memory is measured; 100
    // MiB shifted by 20 is 104,857,600 bytes.
    std::string release(mib << 20, '\0');
    randombytes_buf(release.data(), release.size());
    std::ofstream(dir + "/release.bin", std::ios::binary) << release;
  }
  // The plain call writes release.bin.minisig, used for the release and the pre-hashed check. With
  // -l, -x writes the legacy form to release.legacy.
  run("minisign -S -q -s '" + dir + "/key.sec' -m '" + dir + "/release.bin' -t bench </dev/null");
  run("minisign -S -q -l -s '" + dir + "/key.sec' -m '" + dir + "/release.bin' -x '" + dir +
      "/release.legacy' -t bench </dev/null");

  std::vector<std::string> args = {"python3", bed + "/server.py", "--root", dir, "--cert", dir + "/server.pem",
                                   "--key", dir + "/server.key", "--port-file", dir + "/port", "--lifetime", "300"};
  std::vector<char*> argv_server;
  for (auto& a : args) argv_server.push_back(a.data());
  argv_server.push_back(nullptr);
  pid_t server = 0;
  if (posix_spawnp(&server, "python3", nullptr, nullptr, argv_server.data(), environ) != 0) return 1;
  std::string port;
  // Polled every 25 ms, at most 400 times (about 10 s); read_file answers empty while the port
  // file is missing.
  for (int i = 0; i < 400 && port.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    port = read_file(dir + "/port");
  }
  const std::string url = "https://127.0.0.1:" + port + "/files/release.bin";

  const std::string pub = base64(read_file(dir + "/key.pub"));
  Json entry = {{"endpoints", {"https://127.0.0.1:" + port + "/files/latest.json"}}, {"pubkey", pub}};
  UpdaterOptions options;
  options.extra_ca_file = dir + "/ca.pem";
  // The bed's CA file as extra_ca_file lets the updater reach the loopback server over HTTPS.
  auto updater = Updater::build(entry, *SemanticVersion::parse("2.6.5"), options);
  if (!updater.ok()) {
    std::fprintf(stderr, "%s\n", updater.error().c_str());
    return 1;
  }
  Release release;
  release.url = url;
  release.signature = base64(read_file(dir + "/release.bin.minisig"));

  std::printf("release: %zu MiB on loopback HTTPS\n", mib);
  // Reset and read right before the download, so the peak against the "was" figure shows what
  // holding and checking the release adds.
  reset_peak();
  const double before = peak_mib();
  std::size_t pieces = 0;
  auto start = Clock::now();
  // The progress callback only counts its calls, printed as pieces.
  auto verified = updater.value().download_verified(release, [&](std::size_t, std::optional<std::uint64_t>) { ++pieces; });
  const double download_and_verify = seconds_since(start);
  if (!verified.ok()) {
    std::fprintf(stderr, "download failed: %s\n", verified.error().c_str());
    return 1;
  }
  std::printf("download + verify (updater): %.2f s, %.0f MiB/s, %zu pieces; peak memory %.0f MiB (was %.0f MiB)\n",
              download_and_verify, mib / download_and_verify, pieces, peak_mib(), before);

  const auto key = read_minisign_key(pub).value();
  for (const auto& [form, file] : {std::pair{"pre-hashed (ED)", "/release.bin.minisig"},
                                   std::pair{"legacy (Ed)", "/release.legacy"}}) {
    const std::string sig = base64(read_file(dir + file));
    double t = 1e9;
    bool ok = true;
    for (int round = 0; round < 3; ++round) {  // the best of three: the machine is shared
      start = Clock::now();
      // `ok` stays true only if every round verified. `t` starts at 1e9, so the first round's time
      // replaces it.
      ok = verify_minisign(key, sig, verified.value()).ok() && ok;
      t = std::min(t, seconds_since(start));
    }
    std::printf("verify only, %s: %.3f s, %.0f MiB/s%s\n", form, t, mib / t, ok ? "" : " (FAILED)");
  }

  double curl = 1e9;
  for (int round = 0; round < 3; ++round) {
    start = Clock::now();
    // Same CA file, body discarded: the transfer cost alone.
    run("curl -s --cacert '" + dir + "/ca.pem' -o /dev/null '" + url + "'");
    curl = std::min(curl, seconds_since(start));
  }
  std::printf("curl, same file to /dev/null: %.2f s, %.0f MiB/s\n", curl, mib / curl);

  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
  // Removed only after the server serving from it has been stopped and waited for.
  fs::remove_all(dir);
}
