#include "app/commands/update_commands.hpp"

#include "app/update/progress_events.hpp"
#include "app/update/release_date.hpp"
#include "app/update/update_runtime.hpp"
#include "framework/application.hpp"

#include <memory>

namespace norvane {
namespace {

constexpr const char* kBusy = "已有一个更新检查或升级正在进行，请等它结束后再试";

// Moves the invocation into a task on the worker threads; the task reads the
// application handle itself and answers when it ends.
void run_as_task(Invocation& inv, void (*task)(const std::shared_ptr<Invocation>&)) {
  App& app = inv.app();
  auto taken = std::make_shared<Invocation>(std::move(inv));
  spawn_task(app, [taken, task] { task(taken); });
}

Answer rejection(std::string text) { return Answer::rejection(std::move(text)); }

// Holds the one-update-at-a-time mark until release() or its end.
class UpdateTurn {
 public:
  explicit UpdateTurn(UpdateRuntime& runtime) : runtime_(runtime), held_(runtime.try_begin()) {}
  ~UpdateTurn() { release(); }
  UpdateTurn(const UpdateTurn&) = delete;
  UpdateTurn& operator=(const UpdateTurn&) = delete;
  bool held() const { return held_; }
  void release() {
    if (held_) runtime_.release();
    held_ = false;
  }

 private:
  UpdateRuntime& runtime_;
  bool held_;
};

// What an update command's body gives: its answer, or none when the program ends.
using UpdateBody = std::optional<Answer> (*)(Invocation&, App&, UpdateRuntime&);

// Runs `body` in the update turn. The mark is free before the page hears the answer,
// so a page that asks again at once is not refused.
void run_in_turn(const std::shared_ptr<Invocation>& inv, UpdateBody body) {
  App& app = command_arg_app(*inv);
  UpdateRuntime& runtime = update_runtime(app);
  UpdateTurn turn(runtime);
  if (!turn.held()) return answer_command(*inv, rejection(kBusy));
  std::optional<Answer> answer = body(*inv, app, runtime);
  turn.release();
  if (answer) answer_command(*inv, std::move(*answer));
}

Result<Updater> get_updater(App& app, const UpdateRuntime& runtime) {
  const Json& plugins = app.context().config.plugins;
  const Json entry = plugins.contains("updater") ? plugins["updater"] : Json();
  return Updater::build(entry, app.context().package.version, runtime.options);
}

Json update_info(const std::string& current, const std::optional<Release>& release) {
  if (!release) {
    return Json{{"available", false}, {"current", current}, {"version", current}, {"notes", ""}, {"date", ""}};
  }
  return Json{{"available", true},
              {"current", current},
              {"version", release->version.text()},
              {"notes", release->notes},
              {"date", release->pub_date ? local_date_text(*release->pub_date) : ""}};
}

// The start that both commands share: the updater built and asked for a release.
struct Checked {
  Updater updater;
  std::optional<Release> release;
};

Result<Checked> build_and_check(App& app, const UpdateRuntime& runtime) {
  auto updater = get_updater(app, runtime);
  if (!updater.ok()) return Failure{"初始化升级器失败：" + updater.error()};
  auto offered = updater.value().check_for_update();
  if (!offered.ok()) return Failure{"检查更新失败：" + offered.error()};
  return Checked{std::move(updater.value()), std::move(offered.value())};
}

std::optional<Answer> check_update_body(Invocation&, App& app, UpdateRuntime& runtime) {
  const auto checked = build_and_check(app, runtime);
  if (!checked.ok()) return rejection(checked.error());
  return Answer::value_of(update_info(version_text(app), checked.value().release));
}

std::optional<Answer> install_update_body(Invocation& inv, App& app, UpdateRuntime& runtime) {
  std::optional<std::string> confirmed;
  try {
    confirmed = command_arg_optional_string(inv, "version");
  } catch (const CommandArgError& e) {
    return rejection(e.what());
  }
  const auto checked = build_and_check(app, runtime);
  if (!checked.ok()) return rejection(checked.error());
  if (!checked.value().release) return rejection("已经是最新版本");
  const Release& release = *checked.value().release;
  // The user agreed to one version; a release that changed since is not installed.
  if (confirmed && release.version.text() != *confirmed) {
    return rejection("下载或安装失败：服务器现在提供的是 v" + release.version.text() + "，不是确认过的 v" + *confirmed +
                     "，未安装");
  }
  auto progress = std::make_shared<ProgressEvents>(app);
  auto verified = checked.value().updater.download_verified(
      release, [&](std::size_t length, std::optional<std::uint64_t> total) { progress->piece(length, total); });
  if (!verified.ok()) return rejection("下载或安装失败：" + verified.error());
  auto started = runtime.start_installer(verified.value());
  if (!started.ok()) return rejection("下载或安装失败：" + started.error());
  runtime.end_program(app);
  return std::nullopt;
}

void check_update_task(const std::shared_ptr<Invocation>& inv) { run_in_turn(inv, check_update_body); }

void install_update_task(const std::shared_ptr<Invocation>& inv) {
  run_in_turn(inv, install_update_body);
  // After a successful install the call is never answered: the installer has taken
  // over and the program ends. The invocation is kept so that its end cannot answer
  // the page with a failure in the meantime.
  if (!inv->answered()) new std::shared_ptr<Invocation>(inv);
}

}  // namespace

void app_version_command(Invocation& inv) {
  App& app = command_arg_app(inv);
  answer_command(inv, Answer::value_of(version_text(app)));
}

void check_update_command(Invocation& inv) { run_as_task(inv, check_update_task); }

void install_update_command(Invocation& inv) { run_as_task(inv, install_update_task); }

}  // namespace norvane
