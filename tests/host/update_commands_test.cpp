// The update commands end to end against the loopback test bed: the check, the
// signed download with its progress events, the installer started with "--passive",
// and every way the transport, the description or the signature can fail — after
// which no installer has run and no file is left behind.
#include "app/context/app_context.hpp"
#include "app/update/progress_events.hpp"
#include "app/update/update_runtime.hpp"
#include "framework/installer.hpp"
#include "update_test_bed.hpp"

#include <condition_variable>
#include <future>
#include <mutex>

namespace norvane::testing {
namespace {

// The fake platform with a main-thread queue that worker threads may post to.
class QueuedPlatform : public FakePlatform {
 public:
  using FakePlatform::FakePlatform;
  // Worker threads call this; the task is queued under the lock and the waiting run_until is
  // woken.
  void post_to_main(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    wake_.notify_all();
  }
  // Runs what was posted until `done` holds or `seconds` have passed.
  bool run_until(const std::function<bool()>& done, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        if (queue_.empty()) {
          if (done()) return true;
          // After a timeout it returns done() only if nothing arrived meanwhile; otherwise the
          // loop runs the new task first.
          if (wake_.wait_until(lock, deadline) == std::cv_status::timeout && queue_.empty()) return done();
          continue;
        }
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      // The task runs outside the lock, so it can post further tasks without blocking.
      task();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
};

// Hex SHA-256 through libsodium, matching what sha256sum prints in the test installer; the buffer
// holds 64 hex digits and the terminating NUL.
std::string sha256_hex(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char hex[2 * sizeof digest + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

class UpdateCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bed.ready()) << "the test bed's server did not start";
    // TMPDIR points into the scratch folder, so downloaded installers land where the tests can
    // check that nothing is left behind.
    if (const char* old = std::getenv("TMPDIR")) saved_tmpdir = old;
    ::setenv("TMPDIR", temp.path().c_str(), 1);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    AppContext context;
    // 2.6.5 is the version every release is compared against, and it also appears in the user
    // agent.
    context.package.version = *SemanticVersion::parse("2.6.5");
    // The configured endpoint is never contacted: endpoint_override below sends every request to
    // the test bed.
    context.config.plugins["updater"] = {{"endpoints", {"https://updates.invalid/update/latest.json"}},
                                         {"pubkey", bed.pubkey()},
                                         {"windows", {{"installMode", "passive"}}}};
    context.permissions = resolved_grants();
    log->windows = {"main"};
    // The raw pointer stays valid because app takes ownership of the platform and lives as long as
    // the fixture.
    auto owned = std::make_unique<QueuedPlatform>(log);
    platform = owned.get();
    AppBuilder builder;
    builder.invoke_handler(command_dispatcher);
    app = builder.build(std::move(context), std::move(owned));
    UpdaterOptions options;
    options.endpoint_override = bed.url("files/latest.json");
    // The extra CA file lets the bed's certificate pass; the untrusted-certificate case clears it.
    options.extra_ca_file = bed.ca_file();
    // Two-second stall timeouts keep the stalled-server cases short.
    options.description_limits.stall_timeout_seconds = options.download_limits.stall_timeout_seconds = 2;
    runtime = make_update_runtime(options);
    // Posted like the real one, which also wakes the test's main-thread loop.
    runtime->end_program = [this](App& a) { a.on_main([this] { ended = true; }); };
    app->services().updates = runtime;
    // Listening makes each update-progress event appear in log->events, where progress_events
    // reads it.
    call_now("plugin:event|listen", {{"event", "update-progress"}, {"handler", 7}});
    // The marker lies inside the scratch folder, so once an installer has run the folder is no
    // longer empty.
    installer_marker = temp / "marker";
  }

  void TearDown() override {
    if (saved_tmpdir) ::setenv("TMPDIR", saved_tmpdir->c_str(), 1); else ::unsetenv("TMPDIR");
  }

  Answer call_now(const std::string& command, const Json& args) { return call_command(*app, "main", command, args); }

  // Calls a task command; none when it was never answered (the program ended).
  std::optional<Answer> call(const std::string& command, const Json& args = Json::object(), int seconds = 30) {
    // The slot is shared, so the callback still has somewhere to write after this call has
    // returned.
    auto slot = std::make_shared<std::optional<Answer>>();
    send_command(*app, "main", command, args, [slot](Answer a) { *slot = std::move(a); });
    // Waits until the answer arrives or the program has ended; a failing answer still counts as
    // arrived.
    platform->run_until([&] { return slot->has_value() || ended; }, seconds);
    // A zero-second run drains progress events posted just before the answer.
    platform->run_until([] { return false; }, 0);  // the last progress events
    // Empty when the program ended, or the wait timed out, before an answer.
    return *slot;
  }

  // A test installer: a script that records its arguments and its own hash.
  std::string installer(const std::string& tag = "v1") {
    // The script writes its arguments, then its own hash, to the marker, in two lines; a different
    // tag changes its bytes, so an old signature no longer matches.
    return "#!/bin/sh\n# " + tag + "\n{ echo \"$*\"; sha256sum \"$0\" | cut -d' ' -f1; } > '" + installer_marker +
           "'\n";
  }

  // Serves `installer_name` signed as release `version` from the description route.
  void publish(const std::string& version, const std::string& installer_name, const std::string& route = "files",
               const std::string& key = "key", Json extra = Json::object()) {
    const std::string sig = bed.sign(installer_name, false, key);
    // The description offers only linux-x86_64, with the URL under the chosen route and the
    // signature made with the given key.
    Json description = {{"version", version},
                        {"platforms", {{"linux-x86_64", {{"url", bed.url(route + "/" + installer_name)},
                                                         {"signature", sig}}}}}};
    // Keys in extra overwrite or add top-level keys of the description.
    description.update(extra);
    bed.put("latest.json", description.dump());
  }

  std::vector<Json> progress_events() const {
    std::vector<Json> out;
    for (const auto& e : log->events) {
      if (e.name == "update-progress") out.push_back(Json::parse(e.payload_json));
    }
    return out;
  }

  // What the detached installer wrote, once it has written both lines.
  std::string wait_for_marker() const {
    // Polls for up to 200 × 25 ms = 5 s, since the detached installer runs independently; it
    // returns whatever text is there by then.
    std::string text;
    for (int i = 0; i < 200; ++i) {
      text = read_bytes(installer_marker);
      if (std::count(text.begin(), text.end(), '\n') >= 2) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return text;
  }

  bool temp_is_empty() const { return std::filesystem::is_empty(temp.path()); }

  UpdateTestBed& bed = UpdateTestBed::get();
  ScratchFolder temp;
  std::shared_ptr<FakePlatform::Log> log = std::make_shared<FakePlatform::Log>();
  QueuedPlatform* platform = nullptr;
  std::unique_ptr<App> app;
  std::shared_ptr<UpdateRuntime> runtime;
  std::string installer_marker;
  bool ended = false;
  std::optional<std::string> saved_tmpdir;
};

TEST_F(UpdateCommands, CheckAnswersUpdateInfoWithItsKeysInOrder) {
  bed.put("latest.json", R"({"version":"2.6.5","url":"u","signature":"s"})");
  auto a = call("check_update");
  ASSERT_TRUE(a && a->ok) << (a ? a->value.dump() : "no answer");
  // An equal version is not available; missing notes and date are answered as empty strings, with
  // the keys in this order.
  EXPECT_EQ(to_json_text(a->value), R"({"available":false,"current":"2.6.5","version":"2.6.5","notes":"","date":""})");

  bed.put("latest.json", R"({"version":"2.6.4","url":"u","signature":"s"})");
  a = call("check_update");
  EXPECT_EQ(a->value["available"], false);

  bed.put("latest.json", R"({"version":"2.7.0-beta.1","notes":"修复\n更快","pub_date":"2025-01-31T22:30:00Z",)"
                         R"("url":"u","signature":"s"})");
  a = call("check_update");
  ASSERT_TRUE(a && a->ok) << (a ? a->value.dump() : "no answer");
  // A prerelease of a higher version counts as newer; the notes are kept as sent and the date is
  // shortened to minutes.
  EXPECT_EQ(to_json_text(a->value),
            R"({"available":true,"current":"2.6.5","version":"2.7.0-beta.1","notes":"修复\n更快","date":"2025-01-31 22:30"})");

  // The bed's request log shows the description was asked for as JSON, with no Accept-Encoding,
  // under the app's user agent.
  const std::string requests = bed.requests();
  EXPECT_NE(requests.find(R"("accept": "application/json")"), std::string::npos) << requests;
  EXPECT_NE(requests.find(R"("acceptEncoding": null)"), std::string::npos) << requests;
  EXPECT_NE(requests.find(R"("userAgent": "NorvaneMarkdown/2.6.5")"), std::string::npos) << requests;
}

TEST_F(UpdateCommands, CheckRejectsWithTheUpdatersTexts) {
  struct Case {
    const char* name;
    std::string endpoint;
    std::string body;  // of latest.json
    std::string rejection;
    bool trust_bed = true;
  };
  // The rejection texts are checked as prefixes only, since the library details after them vary.
  const std::string fetch = "检查更新失败：Could not fetch a valid release JSON from the remote";
  const std::vector<Case> cases = {
      {"404", bed.url("status/404"), "", fetch},
      {"500", bed.url("status/500"), "", fetch},
      {"not JSON", bed.url("files/latest.json"), "<html>oops</html>", "检查更新失败：[json.exception.parse_error.101]"},
      {"description over 1 MiB", bed.url("files/latest.json"),
       R"({"version":"2.7.0","notes":")" + std::string(1100000, 'x') + R"(","url":"u","signature":"s"})",
       "检查更新失败：the response is larger than the limit of 1 MiB"},
      {"plain HTTP", "http://127.0.0.1:1/update/latest.json", "",
       "初始化升级器失败：The configured updater endpoint must use the `https` protocol"},
      {"redirect to HTTP", bed.url("redirect?to=http://127.0.0.1:1/update/latest.json"), "", "检查更新失败：Protocol"},
      {"untrusted certificate", bed.url("files/latest.json"), R"({"version":"2.7.0"})", "检查更新失败：SSL", false},
  };
  for (const Case& c : cases) {
    runtime->options.endpoint_override = c.endpoint;
    // Without the extra CA the bed's certificate is untrusted and the TLS handshake fails.
    if (!c.trust_bed) runtime->options.extra_ca_file.clear();
    bed.put("latest.json", c.body);
    const auto a = call("check_update");
    ASSERT_TRUE(a) << c.name;
    EXPECT_FALSE(a->ok) << c.name;
    // rfind with position 0 equal to 0 means the answer begins with the expected text.
    EXPECT_EQ(a->value.get<std::string>().rfind(c.rejection, 0), 0u) << c.name << ": " << a->value;
    // Trust is restored after each case, so only the untrusted case runs without it.
    runtime->options.extra_ca_file = bed.ca_file();
  }
  // A 204 reply means no update: an ok answer with available false.
  runtime->options.endpoint_override = bed.url("status/204");
  const auto none = call("check_update");
  ASSERT_TRUE(none && none->ok);
  EXPECT_EQ(none->value["available"], false);
  runtime->options.endpoint_override = bed.url("redirect?to=" + bed.url("status/204"));
  EXPECT_EQ(call("check_update")->value["available"], false);  // HTTPS redirects are followed
}

TEST_F(UpdateCommands, InstallsTheVerifiedReleaseWithPassiveAndEndsTheProgram) {
  // The 300,000-byte tail makes the slow route send many pieces, so progress arrives in several
  // events.
  const std::string bytes = installer() + "# " + std::string(300000, 'p') + "\n";
  bed.put("setup.sh", bytes);
  publish("2.7.0", "setup.sh", "slow");
  const auto a = call("install_update", {{"version", "2.7.0"}});
  // No answer arrives, because a successful install ends the program first.
  EXPECT_FALSE(a) << "the call was answered: " << a->value;
  EXPECT_TRUE(ended);

  const auto events = progress_events();
  ASSERT_FALSE(events.empty());
  std::uint64_t last = 0;
  // The downloaded counts never go down, every total equals the file size, and the last count is
  // the whole file.
  for (const Json& e : events) {
    EXPECT_GE(e["downloaded"].get<std::uint64_t>(), last);
    last = e["downloaded"];
    EXPECT_EQ(e["total"], bytes.size());
  }
  EXPECT_EQ(last, bytes.size());
  // The installer is fetched as octet-stream and without gzip, so the signed bytes arrive
  // unchanged.
  EXPECT_EQ(bed.requests().find(R"("acceptEncoding": "gzip)"), std::string::npos);
  EXPECT_NE(bed.requests().find(R"("accept": "application/octet-stream")"), std::string::npos);

  // The detached installer records its arguments and its own hash.
  EXPECT_EQ(wait_for_marker(), "--passive\n" + sha256_hex(bytes) + "\n");
  const auto folders = std::vector<std::filesystem::path>(std::filesystem::directory_iterator(temp.path()), {});
  // Exactly two entries: the marker and the installer's private folder, which must be 0700.
  ASSERT_EQ(folders.size(), 2u);  // the installer's private folder and its marker
  for (const auto& f : folders) {
    if (!std::filesystem::is_directory(f)) continue;
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
}

TEST_F(UpdateCommands, ADownloadWithoutALengthSendsProgressWithTotalNull) {
  bed.put("setup.sh", installer());
  publish("2.7.0", "setup.sh", "nolength");
  EXPECT_FALSE(call("install_update"));
  const auto events = progress_events();
  ASSERT_FALSE(events.empty());
  EXPECT_TRUE(events.back()["total"].is_null());
  // With no length announced, total is null while downloaded still counts every byte.
  EXPECT_EQ(events.back()["downloaded"], installer().size());
  EXPECT_EQ(wait_for_marker(), "--passive\n" + sha256_hex(installer()) + "\n");
}

TEST_F(UpdateCommands, AFailedInstallationRunsNothingAndLeavesNoFile) {
  bed.put("setup.sh", installer());
  // big.bin serves the size-cap cases.
  bed.put("big.bin", std::string(4096, 'b'));
  bed.sign("big.bin");
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string rejection;
    Json args = Json::object();
  };
  const std::string failed = "下载或安装失败：";
  const std::vector<Case> cases = {
      {"tampered installer",
       [&] {
         publish("2.7.0", "setup.sh");
         bed.put("setup.sh", installer("tampered"));
       },
       failed + "The signature verification failed"},
      {"signed with another key", [&] { publish("2.7.0", "setup.sh", "files", "other"); },
       failed + "The signature was created with a different key than the one provided"},
      {"nothing newer", [&] { publish("2.6.5", "setup.sh"); }, "已经是最新版本"},
      {"another version than confirmed", [&] { publish("2.8.0", "setup.sh"); },
       failed + "服务器现在提供的是 v2.8.0，不是确认过的 v2.7.0，未安装", {{"version", "2.7.0"}}},
      {"download 404",
       [&] {
         bed.put("latest.json", Json{{"version", "2.7.0"}, {"url", bed.url("files/missing.sh")},
                                     {"signature", bed.sign("setup.sh")}}.dump());
       },
       failed + "Download request failed with status: 404"},
      {"download over HTTP",
       [&] {
         bed.put("latest.json", Json{{"version", "2.7.0"}, {"url", "http://127.0.0.1:1/setup.sh"},
                                     {"signature", bed.sign("setup.sh")}}.dump());
       },
       failed + "Protocol"},
      {"body cut mid-stream", [&] { publish("2.7.0", "setup.sh", "cut"); }, failed + "transfer closed"},
      {"stalled server", [&] { publish("2.7.0", "setup.sh", "stall"); }, failed + "Operation too slow"},
      {"announced length over the cap", [&] { publish("2.7.0", "big.bin", "huge"); },
       failed + "the response is larger than the limit of 512 MiB"},
      {"unannounced length over the cap",
       [&] {
         // A 1024-byte cap reports "0 MiB" because 1024 / 1048576 rounds down to 0.
         runtime->options.download_limits.max_bytes = 1024;
         publish("2.7.0", "big.bin", "nolength");
       },
       failed + "the response is larger than the limit of 0 MiB"},
      {"no platform",
       [&] { bed.put("latest.json", R"({"version":"2.7.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})"); },
       "检查更新失败：the platform `linux-x86_64` was not found in the response `platforms` object"},
  };
  // Each case starts with a clean event log, must answer a failure without ending the program or
  // leaving a file, and then restores the untampered installer.
  for (const Case& c : cases) {
    log->events.clear();
    c.arrange();
    const auto a = call("install_update", c.args);
    ASSERT_TRUE(a) << c.name << ": never answered";
    EXPECT_FALSE(a->ok) << c.name;
    EXPECT_EQ(a->value.get<std::string>().rfind(c.rejection, 0), 0u) << c.name << ": " << a->value;
    EXPECT_FALSE(ended) << c.name;
    EXPECT_TRUE(temp_is_empty()) << c.name << ": a file was left behind";
    bed.put("setup.sh", installer());
  }
  // No case ever reached the point of starting an installer.
  EXPECT_FALSE(std::filesystem::exists(installer_marker)) << "an installer ran";
}

TEST_F(UpdateCommands, ABadConfiguredKeyIsReportedBeforeAnyRequest) {
  // A pubkey override that fails to parse is reported before either command sends a request.
  runtime->options.pubkey_override = "bm90IGEga2V5";
  const std::size_t before = bed.requests().size();
  for (const char* command : {"check_update", "install_update"}) {
    const auto a = call(command);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->value, "初始化升级器失败：the configured public key is unusable: Invalid encoding in minisign data");
  }
  // The request log did not grow.
  EXPECT_EQ(bed.requests().size(), before);
}

TEST_F(UpdateCommands, OnlyOneUpdateRunsAtATime) {
  bed.put("setup.sh", installer());
  publish("2.7.0", "setup.sh", "stall");
  // The first install stalls for 6 s, which keeps it running while the second call is made.
  runtime->options.download_limits.stall_timeout_seconds = 6;  // wide enough on a busy machine
  auto first = std::make_shared<std::optional<Answer>>();
  send_command(*app, "main", "install_update", Json::object(), [first](Answer a) { *first = std::move(a); });
  // The first progress event shows the download is under way and holds the one-at-a-time mark.
  platform->run_until([&] { return !progress_events().empty(); }, 10);  // the download is under way
  const auto second = call("check_update", Json::object(), 5);
  ASSERT_TRUE(second);
  // While the first still runs, the second is refused at once with the busy text.
  EXPECT_EQ(second->value, "已有一个更新检查或升级正在进行，请等它结束后再试");
  platform->run_until([&] { return first->has_value(); }, 30);
  ASSERT_TRUE(first->has_value());
  EXPECT_FALSE((*first)->ok);
  // After the first ends in a stall failure, a new check succeeds, so the mark was cleared.
  EXPECT_TRUE(call("check_update")->ok) << "the mark stayed after the first run ended";
}

TEST_F(UpdateCommands, ProgressFromAFastDownloadIsCoalescedAndTheLatestCountWins) {
  auto progress = std::make_shared<ProgressEvents>(*app);
  std::thread download([&] {
    // 1000 pieces of 1000 bytes, posted from another thread before the main queue runs.
    for (int i = 0; i < 1000; ++i) progress->piece(1000, 1000000);
  });
  download.join();
  platform->run_until([] { return false; }, 0);
  const auto events = progress_events();
  // Only one event reaches the window, carrying the latest count of 1,000,000.
  ASSERT_EQ(events.size(), 1u) << "one event per piece would flood the windows";
  EXPECT_EQ(to_json_text(events[0]), R"({"downloaded":1000000,"total":1000000})");
  // A piece with no known total adds 5 bytes and sends null as the total: 1,000,005.
  progress->piece(5, std::nullopt);
  platform->run_until([] { return false; }, 0);
  EXPECT_EQ(to_json_text(progress_events().back()), R"({"downloaded":1000005,"total":null})");
}

TEST_F(UpdateCommands, AnInstallerThatCannotStartIsRemovedWithItsFolder) {
  // A program that cannot be started fails with a "cannot start the installer: " text, and its
  // copy and folder are removed.
  const auto started = start_installer("no program at all", "installer", {"--passive"});
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error().rfind("cannot start the installer: ", 0), 0u) << started.error();
  EXPECT_TRUE(temp_is_empty());
}

}  // namespace
}  // namespace norvane::testing
