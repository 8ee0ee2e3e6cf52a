// What the Windows tests share: a fresh folder of their own, and files in it.
#pragma once

#include "fake_platform.hpp"
#include "framework/win32/wide.hpp"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace norvane::testing {

// The fake platform, with tasks posted from other threads (dialogs, the single-instance
// guard) handed over safely.
class PostingPlatform : public FakePlatform {
 public:
  using FakePlatform::FakePlatform;
  void post_to_main(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    ready_.notify_all();
  }
  // Runs the next posted task on this (the main) thread; false when none came in time.
  bool run_next(std::chrono::seconds patience) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_for(lock, patience, [&] { return !tasks_.empty(); })) return false;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
};


class TempFolder {
 public:
  TempFolder() {
    wchar_t base[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, base);
    static int counter = 0;
    path_ = std::filesystem::path(base) /
            (L"norvane-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    // Read-only files would stop the removal.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ec)) {
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The path of `name` inside the folder, as the program's UTF-8 text.
  std::string file(const std::string& name) const { return win32::narrow((path_ / win32::wide(name)).wstring()); }
  std::string text() const { return win32::narrow(path_.wstring()); }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / win32::wide(name), std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path_ / win32::wide(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_;
};

// Another program's hold on the clipboard: a thread of its own keeps it open, for a
// window of that thread, until the holder goes.
class ClipboardHolder {
 public:
  ClipboardHolder()
      : opened_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    thread_ = CreateThread(nullptr, 0, &ClipboardHolder::hold, this, 0, nullptr);
    WaitForSingleObject(opened_, INFINITE);
  }
  ~ClipboardHolder() {
    SetEvent(release_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    CloseHandle(opened_);
    CloseHandle(release_);
  }
  ClipboardHolder(const ClipboardHolder&) = delete;
  ClipboardHolder& operator=(const ClipboardHolder&) = delete;

 private:
  static DWORD WINAPI hold(LPVOID arg) {
    auto* self = static_cast<ClipboardHolder*>(arg);
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    OpenClipboard(window);
    SetEvent(self->opened_);
    WaitForSingleObject(self->release_, INFINITE);
    CloseClipboard();
    DestroyWindow(window);
    return 0;
  }

  HANDLE opened_, release_, thread_ = nullptr;
};

// True when `text` is the system's message for a code, with the code as its suffix.
inline bool is_os_error_text(const std::string& text, int code) {
  const std::string suffix = " (os error " + std::to_string(code) + ")";
  return text.size() > suffix.size() && text.ends_with(suffix) && !text.starts_with("OS Error");
}

}  // namespace norvane::testing
