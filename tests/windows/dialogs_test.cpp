// The native dialogs under Wine, answered by a stand-in user: a thread that finds the
// dialog by its title and presses a button, as a person would.
#include "fake_platform.hpp"
#include "framework/dialogs.hpp"
#include "windows_test_support.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

namespace norvane::testing {
namespace {

// Finds the top-level window titled `title` and presses `button` in it.
std::thread press_when_shown(const std::wstring& title, int button) {
  // Title and button are copied into the thread. If no such window appears within about 10 s (200
  // polls, 50 ms apart), the thread ends without pressing anything.
  return std::thread([title, button] {
    for (int i = 0; i < 200; ++i) {
      if (HWND box = FindWindowW(nullptr, title.c_str())) {
        Sleep(200);  // let it finish settling, as a person would
        // A WM_COMMAND with the button id and BN_CLICKED is what a button press sends its dialog.
        // PostMessageW returns without waiting for the dialog's thread.
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        return;
      }
      Sleep(50);
    }
  });
}

// The app owns the platform and the dialog service. platform_ and dialogs_ are borrowed pointers,
// valid only while app_ lives.
class NativeDialogTest : public ::testing::Test {
 protected:
  NativeDialogTest() {
    auto platform = std::make_unique<PostingPlatform>(std::make_shared<FakePlatform::Log>());
    // The raw pointer is taken before the unique_ptr is moved into the app.
    platform_ = platform.get();
    AppBuilder builder;
    builder.plugin(make_dialog_plugin());
    app_ = builder.build({}, std::move(platform));
    dialogs_ = app_->services().dialogs.get();
  }

  std::optional<std::string> pick(DialogKind kind, FileDialog dialog, int button) {
    // The user thread starts before the dialog opens, so it is already polling when the window
    // appears.
    std::thread user = press_when_shown(win32::wide(dialog.title), button);
    // The outer optional stays empty if the callback never ran; an inner nullopt means the dialog
    // was dismissed.
    std::optional<std::optional<std::string>> answer;
    const auto done = [&](std::optional<std::string> path) { answer = std::move(path); };
    if (kind == DialogKind::OpenFile) dialogs_->pick_file(dialog, done);
    if (kind == DialogKind::ChooseFolder) dialogs_->pick_folder(dialog, done);
    if (kind == DialogKind::SavePath) dialogs_->pick_save_path(dialog, done);
    // The test requires the platform to run a posted task within 20 s.
    EXPECT_TRUE(platform_->run_next(std::chrono::seconds(20))) << "the dialog never answered";
    // Joining before returning is required, since destroying a joinable std::thread terminates the
    // program.
    user.join();
    EXPECT_TRUE(answer.has_value());
    // A missing answer collapses to none here; the expectation above has already reported it.
    return answer.value_or(std::nullopt);
  }

  PostingPlatform* platform_;
  std::unique_ptr<App> app_;
  DialogService* dialogs_;
  TempFolder dir_;
};

TEST_F(NativeDialogTest, TheSaveDialogAnswersTheSuggestedWholePathWhenConfirmed) {
  FileDialog dialog = new_file_dialog();
  dialog_add_filter(dialog, "Markdown", {"md"});
  dialog_add_filter(dialog, "所有文件", {"*"});
  dialog_set_title(dialog, "另存为");
  dialog_set_file_name(dialog, dir_.file("未命名.md"));
  // Pressing OK with a suggested whole file name answers that same path.
  EXPECT_EQ(pick(DialogKind::SavePath, dialog, IDOK), dir_.file("未命名.md"));
}

TEST_F(NativeDialogTest, TheOpenDialogAnswersTheChosenFileAndNoneWhenDismissed) {
  dir_.write("笔记.md", "x");
  FileDialog dialog = new_file_dialog();
  dialog_add_filter(dialog, "Markdown", {"md", "txt"});
  dialog_set_title(dialog, "打开 Markdown 文件");
  dialog_set_file_name(dialog, dir_.file("笔记.md"));
  EXPECT_EQ(pick(DialogKind::OpenFile, dialog, IDOK), dir_.file("笔记.md"));
  // The same dialog description is reused, and Cancel answers none.
  EXPECT_EQ(pick(DialogKind::OpenFile, dialog, IDCANCEL), std::nullopt);
}

TEST_F(NativeDialogTest, TheFolderPickerAnswersTheChosenFolder) {
  std::filesystem::create_directory(win32::wide(dir_.file("笔记")));
  FileDialog dialog = new_file_dialog();
  dialog_set_title(dialog, "选择文件夹");
  dialog_set_file_name(dialog, dir_.file("笔记"));
  EXPECT_EQ(pick(DialogKind::ChooseFolder, dialog, IDOK), dir_.file("笔记"));
}

TEST_F(NativeDialogTest, TheMessageBoxShowsItsTextAndWaitsForItsOkButton) {
  std::wstring shown;
  std::thread user([&] {
    // Sleep sits in the loop's increment, so there is no pause before the first search.
    for (int i = 0; i < 200; ++i, Sleep(50)) {
      if (HWND box = FindWindowW(nullptr, L"提示")) {
        Sleep(200);
        wchar_t text[256] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 256);  // the box's static text
        shown = text;
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return;
      }
    }
  });
  bool closed = false;
  // The callback runs when the box closes. shown is written by the user thread and read only after
  // join, which orders the two.
  dialogs_->message_box({"提示", "已保存\n详情"}, [&] { closed = true; });
  EXPECT_TRUE(platform_->run_next(std::chrono::seconds(20)));
  user.join();
  EXPECT_TRUE(closed);
  // The line break in the text reaches the box unchanged.
  EXPECT_EQ(shown, L"已保存\n详情");
}

}  // namespace
}  // namespace norvane::testing
