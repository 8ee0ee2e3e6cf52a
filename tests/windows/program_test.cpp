// The Windows program itself, started as a user would, on a system without the
// WebView2 runtime (Wine has none): one clear notice saying what to install, a
// non-zero exit, and a second start handed to the first instead of a second program.
#include "framework/win32/process_win32.hpp"
#include "framework/win32/runtime_notice.hpp"
#include "framework/win32/wide.hpp"
#include "windows_test_support.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <thread>
#include <vector>

namespace norvane::win32 {
namespace {

// The program in dist/ beside this test program, or none when it was not built.
std::filesystem::path built_program() {
  wchar_t own[MAX_PATH];
  GetModuleFileNameW(nullptr, own, MAX_PATH);
  const auto program = std::filesystem::path(own).parent_path() / L"dist" / L"norvane-markdown.exe";
  return std::filesystem::exists(program) ? program : std::filesystem::path();
}

class Launch {
 public:
  Launch(const std::filesystem::path& program, const std::vector<std::wstring>& args) {
    std::wstring line = command_line(program.wstring(), args);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &process_) != 0;
  }
  ~Launch() {
    if (!started_) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 99);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
  Launch(const Launch&) = delete;
  Launch& operator=(const Launch&) = delete;

  bool started() const { return started_; }
  DWORD id() const { return process_.dwProcessId; }
  // The exit status once the process ended within `patience`, or none.
  std::optional<DWORD> exit_status(std::chrono::milliseconds patience) const {
    if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(patience.count())) != WAIT_OBJECT_0) return {};
    DWORD status = 0;
    GetExitCodeProcess(process_.hProcess, &status);
    return status;
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION process_{};
};

// The message boxes (dialog class) that process `pid` shows.
std::vector<HWND> message_boxes_of(DWORD pid) {
  struct Search {
    DWORD pid;
    std::vector<HWND> found;
  } search{pid, {}};
  EnumWindows([](HWND hwnd, LPARAM arg) -> BOOL {
    auto& s = *reinterpret_cast<Search*>(arg);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    wchar_t cls[64] = {};
    GetClassNameW(hwnd, cls, 64);
    if (owner == s.pid && std::wstring(cls) == L"#32770" && IsWindowVisible(hwnd)) s.found.push_back(hwnd);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND wait_for_message_box(DWORD pid) {
  for (int i = 0; i < 600; ++i) {
    if (auto boxes = message_boxes_of(pid); !boxes.empty()) return boxes.front();
    Sleep(50);
  }
  return nullptr;
}

std::string text_of(HWND box) {
  wchar_t text[1024] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 1024);  // a message box's text control
  return narrow(text);
}

std::string title_of(HWND box) {
  wchar_t title[256] = {};
  GetWindowTextW(box, title, 256);
  return narrow(title);
}

TEST(WindowsProgram, WithoutTheRuntimeSaysWhatToInstallAndTakesASecondStartOver) {
  const auto program = built_program();
  if (program.empty()) GTEST_SKIP() << "the program was not built (no WebView2 SDK)";
  Launch first(program, {L"C:\\notes\\a.md"});
  ASSERT_TRUE(first.started());
  HWND box = wait_for_message_box(first.id());
  ASSERT_NE(box, nullptr) << "no notice";
  EXPECT_EQ(title_of(box), kRuntimeNoticeTitle);
  EXPECT_EQ(text_of(box), kRuntimeMissingText);

  // The first start holds the single-instance claim while its notice waits.
  Launch second(program, {L"C:\\notes\\b.md"});
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.exit_status(std::chrono::seconds(30)), DWORD{0});
  EXPECT_TRUE(message_boxes_of(second.id()).empty());
  EXPECT_EQ(message_boxes_of(first.id()).size(), 1u);

  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(first.exit_status(std::chrono::seconds(30)), DWORD(kRuntimeMissingExit));
}

TEST(WindowsProgram, WithoutItsLoaderSaysToReinstall) {
  const auto program = built_program();
  if (program.empty()) GTEST_SKIP() << "the program was not built (no WebView2 SDK)";
  testing::TempFolder folder;
  const std::filesystem::path alone = wide(folder.file("norvane-markdown.exe"));
  std::filesystem::copy_file(program, alone);
  Launch launch(alone, {});
  ASSERT_TRUE(launch.started());
  HWND box = wait_for_message_box(launch.id());
  ASSERT_NE(box, nullptr) << "no notice";
  EXPECT_EQ(text_of(box), kLoaderMissingText);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(launch.exit_status(std::chrono::seconds(30)), DWORD(kRuntimeMissingExit));
}

}  // namespace
}  // namespace norvane::win32
