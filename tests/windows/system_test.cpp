// Process start, faults, the start-up thread, the single-instance guard and the
// dialogs' parts that need no user.
#include "framework/dialogs.hpp"
#include "framework/fault.hpp"
#include "framework/win32/dialogs_win32.hpp"
#include "framework/win32/instance_guard.hpp"
#include "framework/win32/process_win32.hpp"
#include "framework/win32/wide.hpp"
#include "framework/single_instance.hpp"
#include "windows_test_support.hpp"

#include <gtest/gtest.h>

#include <windows.h>


namespace norvane::win32 {
namespace {

std::wstring own_path() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// Runs this test program with `args` and answers its exit status.
DWORD run_self(const std::vector<std::wstring>& args) {
  // CreateProcessW may write into the command-line buffer, so a mutable std::wstring is passed
  // through data().
  std::wstring line = command_line(own_path(), args);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(own_path().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    // All ones stands for a start that failed, as opposed to a status the child returned.
    return 0xFFFFFFFF;
  }
  // The wait is at most a minute. If the child is still running after that, GetExitCodeProcess
  // reports STILL_ACTIVE rather than an exit status.
  WaitForSingleObject(process.hProcess, 60000);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

TEST(ProcessStart, QuotesArgumentsWithBlanksOrTabsOnly) {
  EXPECT_EQ(command_line(L"explorer", {L"/select,C:\\notes\\a.md"}), L"explorer /select,C:\\notes\\a.md");
  EXPECT_EQ(command_line(L"explorer", {L"/select,C:\\My Notes\\a.md"}), L"explorer \"/select,C:\\My Notes\\a.md\"");
  EXPECT_EQ(command_line(L"explorer", {L"C:\\My Notes\\"}), L"explorer \"C:\\My Notes\\\\\"");
  EXPECT_EQ(command_line(L"p", {L"a\tb", L"", L"say \"hi\""}), L"p \"a\tb\" \"\" \"say \\\"hi\\\"\"");
}

// System error 2 is "file not found"; the message must end with that code in the program's suffix
// form.
TEST(ProcessStart, AProgramThatCannotBeFoundFailsWithTheSystemsText) {
  const auto started = start_process(L"norvane-no-such-program-here", {L"x"});
  ASSERT_FALSE(started.ok());
  EXPECT_TRUE(started.error().ends_with(" (os error 2)")) << started.error();
}

// 8u << 20 is 8 MiB. The limits are read inside the body into variables captured by reference, so
// checking them afterwards relies on the call waiting for the thread to finish.
TEST(StartUpThread, RunsTheBodyOnAnEightMebibyteStackAndWaitsForIt) {
  ULONG_PTR low = 0, high = 0;
  run_on_thread_with_stack(8u << 20, [&] { GetCurrentThreadStackLimits(&low, &high); });
  EXPECT_GE(high - low, 8u << 20);
}

TEST(Fault, EndsTheProcessWithTheFailFastStatus) {
  EXPECT_EQ(run_self({L"--fail-fast"}), static_cast<DWORD>(STATUS_STACK_BUFFER_OVERRUN));
}

TEST(SingleInstance, ALaterLaunchHandsItsArgumentsAndFolderOverAndEnds) {
  AppContext context;
  // The process id in the identifier keeps concurrent test runs from meeting each other's guard.
  context.config.identifier = "com.norvane.markdown.test-" + std::to_string(GetCurrentProcessId());
  auto platform = std::make_unique<testing::PostingPlatform>(std::make_shared<testing::FakePlatform::Log>());
  testing::PostingPlatform* running = platform.get();
  std::vector<std::string> args;
  std::string cwd;
  AppBuilder builder;
  builder.plugin(make_single_instance_plugin([&](App&, const std::vector<std::string>& a, const std::string& c) {
    args = a;
    cwd = c;
  }));
  auto app = builder.build(std::move(context), std::move(platform));

  // The later launch builds its own application and ends in the guard's set-up.
  EXPECT_EQ(run_self({L"--later-launch", wide(app->context().config.identifier), L"C:\\笔记\\a b.md", L"-x"}), 0u);
  // The handover arrives as a task posted to the fake platform. run_next runs it on this thread,
  // and that is what calls the plugin's callback and fills args and cwd.
  ASSERT_TRUE(running->run_next(std::chrono::seconds(10))) << "nothing was handed over";
  // The first three entries are the child's program path, --later-launch and the identifier, so
  // the handed-over arguments start at index 3.
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[3], "C:\\笔记\\a b.md");
  EXPECT_EQ(args[4], "-x");
  // The child was started without a directory of its own, so it inherits this process's current
  // directory and should hand that over.
  EXPECT_EQ(cwd, current_directory());
}

TEST(Dialogs, FiltersBecomeSpecsAndDocumentsIsAKnownFolder) {
  FileDialog dialog = new_file_dialog();
  dialog_add_filter(dialog, "Markdown", {"md", "markdown"});
  dialog_add_filter(dialog, "所有文件", {"*"});
  // Each filter becomes a name and ";"-joined patterns of the form "*.ext", with "*" turning into
  // "*.*".
  const auto specs = filter_specs(dialog.filters);
  ASSERT_EQ(specs.size(), 2u);
  EXPECT_EQ(specs[0], std::make_pair(std::wstring(L"Markdown"), std::wstring(L"*.md;*.markdown")));
  EXPECT_EQ(specs[1], std::make_pair(std::wstring(L"所有文件"), std::wstring(L"*.*")));
  const auto documents = known_documents_folder();
  ASSERT_TRUE(documents.has_value());
  EXPECT_FALSE(documents->empty());
}

}  // namespace
}  // namespace norvane::win32
