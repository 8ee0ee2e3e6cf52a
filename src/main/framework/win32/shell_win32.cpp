// The shell on Windows: the file manager `explorer` is started with exactly one
// argument, "/select," and the path to show a file selected in its folder, the
// folder itself, or a web link, which it hands to the default browser.
#include "framework/shell.hpp"
#include "framework/win32/process_win32.hpp"
#include "framework/win32/wide.hpp"

namespace norvane {
namespace {

constexpr const wchar_t* kFileManager = L"explorer";

class Win32ShellService final : public ShellService {
 public:
  void show_item(const std::string& absolute_path, Done done) override {
    done(win32::start_process(kFileManager, {L"/select," + win32::wide(absolute_path)}));
  }
  void show_folder(const std::string& absolute_path, Done done) override {
    done(win32::start_process(kFileManager, {win32::wide(absolute_path)}));
  }
  void open_web_address(const std::string& url, Done done) override {
    done(win32::start_process(kFileManager, {win32::wide(url)}));
  }
};

}  // namespace

std::shared_ptr<ShellService> make_desktop_shell() { return std::make_shared<Win32ShellService>(); }

}  // namespace norvane
