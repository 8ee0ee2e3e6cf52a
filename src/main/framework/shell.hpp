// The desktop's shell as the commands see it: showing a file or folder in the file
// manager, and handing a web address to the user's browser.
#pragma once

#include "framework/result.hpp"

#include <functional>
#include <memory>
#include <string>

namespace norvane {

class ShellService {
 public:
  // Runs once, on the main thread: Unit once the request was handed over, else the
  // failure's text. What the file manager or browser later does is not reported.
  using Done = std::function<void(Result<Unit>)>;

  ShellService() = default;
  virtual ~ShellService() = default;
  ShellService(const ShellService&) = delete;
  ShellService& operator=(const ShellService&) = delete;

  // Shows the existing file at `absolute_path` selected in its folder. Never opens or
  // runs the file itself.
  virtual void show_item(const std::string& absolute_path, Done done) = 0;
  // Shows the existing folder at `absolute_path`.
  virtual void show_folder(const std::string& absolute_path, Done done) = 0;
  // Opens an http or https address with the desktop's default handler for it.
  virtual void open_web_address(const std::string& url, Done done) = 0;
};

// The shell of the desktop this program was built for.
std::shared_ptr<ShellService> make_desktop_shell();

}  // namespace norvane
