// The command protocol: exact names, argument errors before any body runs, the
// commands of later families refusing plainly, and the background-task commands.
#include "app/commands/not_available.hpp"
#include "command_test_support.hpp"

#include <chrono>
#include <future>
#include <thread>

namespace norvane::testing {
namespace {

using DispatcherTest = CommandTest;

TEST_F(DispatcherTest, RejectsNamesThatAreNotExactlyACommand) {
  for (const std::string name : {"READ_DIR", "Read_dir", "read_dir ", " read_dir", "read_dirs",
                                 "read_di", "read-dir", "", "plugin_read_dir"}) {
    const Answer a = call(name, {{"path", dir_.path()}});
    EXPECT_FALSE(a.ok) << name;
    EXPECT_EQ(a.value, "Command " + name + " not found");
  }
}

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
  EXPECT_TRUE(dialogs_->shown.empty()) << "a dialog opened for an ill-formed call";
}

TEST_F(DispatcherTest, ABytesPayloadIsRefusedForTheFirstKey) {
  std::optional<Answer> answer;
  Invocation inv("read_dir", Json::object(), WindowRef{"main"}, *app_,
                 [&](Answer a) { answer = std::move(a); }, /*bytes_payload=*/true);
  EXPECT_TRUE(command_dispatcher(inv));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->value, "invalid args `path` for command `read_dir`: command read_dir expected a "
                           "value for key path but the IPC call used a bytes payload");
}

TEST_F(DispatcherTest, IgnoresKeysACommandDoesNotRead) {
  const Json listed = record("read_dir", {{"path", dir_.path()}, {"recursive", true}, {"x", nullptr}});
  EXPECT_EQ(listed["ok"], true);
  EXPECT_EQ(record("app_version", {{"anything", 1}}), Answer::value_of("0.0.0").value);
}

TEST_F(DispatcherTest, AnswersTheProgramsVersion) {
  AppContext context;
  context.package.version = *SemanticVersion::parse("2.6.5");
  auto app = make_test_app(log_, command_dispatcher, context);
  const Answer a = call_command(*app, "main", "app_version");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.value, "2.6.5");
}

TEST_F(DispatcherTest, CommandsOfLaterFamiliesReadTheirArgumentsThenSayTheyAreNotAvailable) {
  const std::vector<std::pair<std::string, Json>> calls = {
      {"copy_file_to_clipboard", {{"path", "/x.md"}}},
      {"write_clipboard_text", {{"text", "t"}}},
      {"read_clipboard_text", Json::object()},
      {"reveal_in_explorer", {{"path", "/x.md"}}},
      {"open_external", {{"url", "https://example.org"}}},
      {"message_box", {{"title", "t"}, {"message", "m"}}},
      {"force_close", Json::object()},
      {"get_window_count", Json::object()},
      {"open_new_window", {{"path", nullptr}}},
      {"migrate_apply", {{"mode", "tabs"}, {"docs", Json::array()}, {"keepLabel", "main"}}},
  };
  for (const auto& [command, args] : calls) {
    const Answer a = call(command, args);
    EXPECT_FALSE(a.ok) << command;
    EXPECT_EQ(a.value, not_available_text(command));
  }
}

TEST_F(DispatcherTest, UpdateCommandsAnswerFromABackgroundTaskEachWithItsOwnAnswer) {
  const auto main_thread = std::this_thread::get_id();
  struct Slot {
    std::promise<std::pair<Answer, std::thread::id>> promise;
  };
  std::vector<std::unique_ptr<Slot>> slots;
  std::vector<std::string> names = {"check_update", "check_update", "install_update"};
  for (const std::string& name : names) {
    auto slot = std::make_unique<Slot>();
    Invocation inv(name, Json::object(), WindowRef{"main"}, *app_, [s = slot.get()](Answer a) {
      s->promise.set_value({std::move(a), std::this_thread::get_id()});
    });
    EXPECT_TRUE(command_dispatcher(inv));
    slots.push_back(std::move(slot));
  }
  for (std::size_t i = 0; i < slots.size(); ++i) {
    auto future = slots[i]->promise.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);  // hang guard
    const auto [answer, thread] = future.get();
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, not_available_text(names[i]));
    EXPECT_NE(thread, main_thread);
  }
}

}  // namespace
}  // namespace norvane::testing
