// The command protocol: exact names, argument errors before any body runs, and the
// commands answered from background tasks.
#include "app/context/app_context.hpp"
#include "command_test_support.hpp"
#include "framework/embedded.hpp"
#include "program_version.hpp"

#include <chrono>
#include <future>
#include <thread>

namespace norvane::testing {
namespace {

using DispatcherTest = CommandTest;

// Names must match exactly. Case changes, surrounding spaces, truncations, extensions, hyphens,
// the empty name and a "plugin_" prefix all get the not-found text quoting the name as sent.
TEST_F(DispatcherTest, RejectsNamesThatAreNotExactlyACommand) {
  for (const std::string name : {"READ_DIR", "Read_dir", "read_dir ", " read_dir", "read_dirs",
                                 "read_di", "read-dir", "", "plugin_read_dir"}) {
    const Answer a = call(name, {{"path", dir_.path()}});
    EXPECT_FALSE(a.ok) << name;
    EXPECT_EQ(a.value, "Command " + name + " not found");
  }
}

// The rejection text names the key, the command and the cause. Keys are read in the command's own
// order and reading stops at the first bad one. So save_file with only saveAs reports the missing
// content, not the bad saveAs.
TEST_F(DispatcherTest, RejectsIllFormedArgumentsWithTheReadersText) {
  struct Case {
    std::string command;
    Json args;
    std::string rejection;
  };
  const std::vector<Case> cases = {
      {"read_dir", Json::object(),
       "invalid args `path` for command `read_dir`: command read_dir missing required key path"},
      {"read_dir", {{"path", 5}},
       "invalid args `path` for command `read_dir`: invalid type: integer `5`, expected a string"},
      {"read_text_file", {{"path", nullptr}},
       "invalid args `path` for command `read_text_file`: invalid type: null, expected a string"},
      {"write_text_file", {{"path", "/x"}, {"content", "a"}},
       "invalid args `eol` for command `write_text_file`: command write_text_file missing required key eol"},
      // Arguments are read in order: the first bad one is reported.
      {"save_file", {{"saveAs", "yes"}},
       "invalid args `content` for command `save_file`: command save_file missing required key content"},
      {"save_file", {{"content", ""}, {"saveAs", "yes"}, {"eol", "\n"}},
       "invalid args `saveAs` for command `save_file`: invalid type: string \"yes\", expected a boolean"},
      {"save_file", {{"content", ""}, {"saveAs", false}, {"eol", "\n"}, {"currentPath", 3}},
       "invalid args `currentPath` for command `save_file`: invalid type: integer `3`, expected a string"},
      {"migrate_apply", {{"mode", "tabs"}, {"docs", Json::object()}, {"keepLabel", "main"}},
       "invalid args `docs` for command `migrate_apply`: invalid type: map, expected a sequence"},
      {"message_box", {{"title", "t"}},
       "invalid args `message` for command `message_box`: command message_box missing required key message"},
      {"open_external", {{"url", true}},
       "invalid args `url` for command `open_external`: invalid type: boolean `true`, expected a string"},
  };
  for (const Case& c : cases) {
    const Answer a = call(c.command, c.args);
    EXPECT_FALSE(a.ok) << c.command << " " << c.args.dump();
    EXPECT_EQ(a.value, c.rejection) << c.command << " " << c.args.dump();
  }
  // Arguments are checked before any body runs, so neither save_file nor message_box reaches the
  // dialog service.
  EXPECT_TRUE(dialogs_->shown.empty()) << "a dialog opened for an ill-formed call";
}

TEST_F(DispatcherTest, ABytesPayloadIsRefusedForTheFirstKey) {
  // Only the framework's own callers can send bytes; the argument error it answers with
  // is the one the command's first reader throws.
  Invocation inv("read_dir", Json::object(), WindowRef{"main"}, *app_, [](Answer) {}, /*bytes_payload=*/true);
  // "(no error)" stays only if nothing is thrown, and then the comparison below fails.
  std::string error = "(no error)";
  try {
    // With the bytes flag, the first reader's CommandArgError propagates out of
    // command_dispatcher, where it is caught here.
    command_dispatcher(inv);
  } catch (const CommandArgError& e) {
    error = e.what();
  }
  EXPECT_EQ(error, "invalid args `path` for command `read_dir`: command read_dir expected a "
                   "value for key path but the IPC call used a bytes payload");
}

// Unread keys such as recursive and x are skipped. app_version on the fixture's default context
// answers "0.0.0".
TEST_F(DispatcherTest, IgnoresKeysACommandDoesNotRead) {
  const Json listed = record("read_dir", {{"path", dir_.path()}, {"recursive", true}, {"x", nullptr}});
  EXPECT_EQ(listed["ok"], true);
  EXPECT_EQ(record("app_version", {{"anything", 1}}), Answer::value_of("0.0.0").value);
}

TEST_F(DispatcherTest, AnswersTheProgramsVersion) {
  // The program's own context, built as at start-up, carries the version the build was given.
  AppContext context = build_app_context(PageFiles(page_file_table()));
  auto app = make_test_app(log_, command_dispatcher, context);
  const Answer a = call_command(*app, "main", "app_version");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.value, kProgramVersion);
}

// An empty argument object proves both that each name is known (no not-found text) and which key
// it reads first.
TEST_F(DispatcherTest, EveryCommandWithArgumentsIsKnownAndReadsItsFirstKeyFirst) {
  const std::vector<std::pair<std::string, std::string>> first_keys = {
      {"read_dir", "path"},           {"read_text_file", "path"},       {"write_text_file", "path"},
      {"save_file", "content"},       {"copy_file_to_clipboard", "path"}, {"write_clipboard_text", "text"},
      {"reveal_in_explorer", "path"}, {"open_external", "url"},          {"message_box", "title"},
      {"migrate_apply", "mode"},
  };
  for (const auto& [command, key] : first_keys) {
    const Answer a = call(command, Json::object());
    EXPECT_FALSE(a.ok) << command;
    EXPECT_EQ(a.value, "invalid args `" + key + "` for command `" + command + "`: command " + command +
                           " missing required key " + key);
  }
}

TEST_F(DispatcherTest, UpdateCommandsAreAnsweredByABackgroundTaskOncePerCall) {
  // Workers makes run_in_background hand each task to the pool, so answers come from other
  // threads.
  log_->background = FakePlatform::Log::Background::Workers;
  const auto main_thread = std::this_thread::get_id();
  // Each promise sits behind a unique_ptr so that the address captured by the answer callback
  // stays fixed while slots grows.
  struct Slot {
    std::promise<std::pair<Answer, std::thread::id>> promise;
  };
  std::vector<std::unique_ptr<Slot>> slots;
  std::vector<std::string> names = {"check_update", "check_update", "install_update"};
  for (const std::string& name : names) {
    auto slot = std::make_unique<Slot>();
    Invocation inv(name, Json::object(), WindowRef{"main"}, *app_, [s = slot.get()](Answer a) {
      // set_value may be called only once per promise; a second answer for the same call throws
      // std::future_error.
      s->promise.set_value({std::move(a), std::this_thread::get_id()});
    });
    // The dispatcher returns true for the known command before its answer exists.
    EXPECT_TRUE(command_dispatcher(inv));
    slots.push_back(std::move(slot));
  }
  for (std::size_t i = 0; i < slots.size(); ++i) {
    auto future = slots[i]->promise.get_future();
    // Waiting at most 30 seconds per answer keeps a lost answer from hanging the test.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);  // hang guard
    const auto [answer, thread] = future.get();
    // The callback ran on a thread other than the test's, showing the answer came from a
    // background task.
    EXPECT_NE(thread, main_thread) << names[i];
  }
}

}  // namespace
}  // namespace norvane::testing
