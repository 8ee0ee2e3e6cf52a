// Shared pieces of the command tests: an application on the fake platform with the
// program's dispatcher, a recording dialog service, a scratch folder, and a child
// process for what must run as an ordinary user or under a resource limit.
#pragma once

#include "app/commands/dispatcher.hpp"
#include "fake_platform.hpp"
#include "framework/dialogs.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace norvane::testing {

// Records every dialog it is asked to show and answers when the test says so.
class FakeDialogService : public DialogService {
 public:
  struct Shown {
    std::optional<DialogKind> kind;  // none: a message box
    FileDialog dialog;
  };

  std::vector<Shown> shown;
  std::optional<std::string> documents = std::string("/home/tester/Documents");

  std::optional<std::string> documents_dir() const override { return documents; }

  bool open() const { return static_cast<bool>(pending_); }

  // The user answers the dialog on screen: a path, or none for dismissing it.
  void answer(std::optional<std::string> path) {
    ASSERT_TRUE(pending_) << "no dialog is open";
    auto finished = std::move(pending_);
    pending_ = nullptr;
    finished(std::move(path));
  }

 protected:
  void show_file_dialog(DialogKind kind, const FileDialog& dialog, PathAnswer finished) override {
    EXPECT_FALSE(pending_) << "a second dialog opened while one was on screen";
    shown.push_back({kind, dialog});
    pending_ = std::move(finished);
  }
  void show_message_box(const MessageBoxSpec&, std::function<void()> finished) override {
    EXPECT_FALSE(pending_) << "a second dialog opened while one was on screen";
    shown.push_back({std::nullopt, {}});
    pending_ = [finished](std::optional<std::string>) { finished(); };
  }

 private:
  PathAnswer pending_;
};

// A folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "norvane-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    // Permission tests take rights away; give them back so everything can go.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
    }
    ::chmod(path_.c_str(), 0700);
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline ino_t inode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// An application on the fake platform with the program's dispatcher, one window
// "main", and the recording dialog service.
class CommandTest : public ::testing::Test {
 protected:
  CommandTest() : log_(std::make_shared<FakePlatform::Log>()) {
    log_->windows = {"main"};
    // File commands answer before call() returns, as the tests of their records expect.
    log_->background = FakePlatform::Log::Background::AtOnce;
    app_ = make_test_app(log_, command_dispatcher);
    dialogs_ = std::make_shared<FakeDialogService>();
    app_->services().dialogs = dialogs_;
  }

  // A call whose answer may come later (after a dialog, say).
  struct PendingCall {
    std::shared_ptr<std::optional<Answer>> slot = std::make_shared<std::optional<Answer>>();
    bool answered() const { return slot->has_value(); }
    const Answer& answer() const { return **slot; }
  };

  PendingCall start(const std::string& command, const Json& args = Json::object(),
                    const std::string& window = "main") {
    PendingCall call;
    send_command(*app_, window, command, args, [slot = call.slot](Answer a) { *slot = std::move(a); });
    return call;
  }

  // A call that must be answered before it returns.
  Answer call(const std::string& command, const Json& args = Json::object()) {
    PendingCall pending = start(command, args);
    EXPECT_TRUE(pending.answered()) << command << " was not answered at once";
    return pending.answered() ? pending.answer() : Answer::rejection("no answer");
  }

  // The record a file or folder command answered with.
  Json record(const std::string& command, const Json& args = Json::object()) {
    Answer a = call(command, args);
    EXPECT_TRUE(a.ok) << command << " rejected: " << a.value.dump();
    return a.value;
  }

  std::shared_ptr<FakePlatform::Log> log_;
  std::unique_ptr<App> app_;
  std::shared_ptr<FakeDialogService> dialogs_;
  ScratchFolder dir_;
};

// How a child process runs: as the ordinary user "nobody" (CI runs as root, which
// ignores permission bits), and under a limit on the size of files it writes.
struct ChildSetup {
  bool as_ordinary_user = false;
  rlim_t file_size_limit = RLIM_INFINITY;
  unsigned hang_guard_seconds = 60;
};

struct ChildOutcome {
  bool ran = false;  // false: privileges could not be dropped
  std::string output;
};

inline constexpr char kCannotDrop[] = "\x01" "cannot drop privileges";

// Runs `body` in a forked child and returns the text it produced. A child that hangs
// is ended by the hang guard and reports that instead.
inline ChildOutcome run_in_child(const ChildSetup& setup, const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return {true, "pipe failed"};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string out;
    bool ok = true;
    if (setup.as_ordinary_user && ::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      ok = nobody != nullptr && ::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0 &&
           ::setuid(nobody->pw_uid) == 0 && ::geteuid() != 0;
    }
    if (!ok) {
      out = kCannotDrop;
    } else {
      if (setup.file_size_limit != RLIM_INFINITY) {
        ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of killing us
        const rlimit limit{setup.file_size_limit, setup.file_size_limit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      ::alarm(setup.hang_guard_seconds);
      out = body();
    }
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string output;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return {true, "child ended by signal " + std::to_string(WTERMSIG(status))};
  if (output == kCannotDrop) return {false, {}};
  return {true, output};
}

// Gives the scratch folder's contents to "nobody" so that an ordinary user owns them.
inline void give_to_nobody(const std::string& path) {
  if (::geteuid() != 0) return;
  if (const passwd* nobody = ::getpwnam("nobody")) {
    if (::lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) ADD_FAILURE() << "chown " << path;
  }
}

}  // namespace norvane::testing
