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

void reject(Invocation& inv, std::string text) { answer_command(inv, Answer::rejection(std::move(text))); }

// Holds the one-update-at-a-time mark for as long as it lives.
class UpdateTurn {
 public:
  explicit UpdateTurn(UpdateRuntime& runtime) : runtime_(runtime), held_(runtime.try_begin()) {}
  ~UpdateTurn() {
    if (held_) runtime_.release();
  }
  UpdateTurn(const UpdateTurn&) = delete;
  UpdateTurn& operator=(const UpdateTurn&) = delete;
  bool held() const { return held_; }

 private:
  UpdateRuntime& runtime_;
  bool held_;
};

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

void check_update_task(const std::shared_ptr<Invocation>& inv) {
  App& app = command_arg_app(*inv);
  const std::string current = version_text(app);
  UpdateRuntime& runtime = update_runtime(app);
  UpdateTurn turn(runtime);
  if (!turn.held()) return reject(*inv, kBusy);
  auto updater = get_updater(app, runtime);
  if (!updater.ok()) return reject(*inv, "初始化升级器失败：" + updater.error());
  auto offered = updater.value().check_for_update();
  if (!offered.ok()) return reject(*inv, "检查更新失败：" + offered.error());
  answer_command(*inv, Answer::value_of(update_info(current, offered.value())));
}

void install_update_task(const std::shared_ptr<Invocation>& inv) {
  App& app = command_arg_app(*inv);
  std::optional<std::string> confirmed;
  try {
    confirmed = command_arg_optional_string(*inv, "version");
  } catch (const CommandArgError& e) {
    return reject(*inv, e.what());
  }
  UpdateRuntime& runtime = update_runtime(app);
  UpdateTurn turn(runtime);
  if (!turn.held()) return reject(*inv, kBusy);
  auto updater = get_updater(app, runtime);
  if (!updater.ok()) return reject(*inv, "初始化升级器失败：" + updater.error());
  auto offered = updater.value().check_for_update();
  if (!offered.ok()) return reject(*inv, "检查更新失败：" + offered.error());
  if (!offered.value()) return reject(*inv, "已经是最新版本");
  const Release& release = *offered.value();
  // The user agreed to one version; a release that changed since is not installed.
  if (confirmed && release.version.text() != *confirmed) {
    return reject(*inv, "下载或安装失败：服务器现在提供的是 v" + release.version.text() + "，不是确认过的 v" +
                            *confirmed + "，未安装");
  }
  auto progress = std::make_shared<ProgressEvents>(app);
  auto verified = updater.value().download_verified(
      release, [&](std::size_t length, std::optional<std::uint64_t> total) { progress->piece(length, total); });
  if (!verified.ok()) return reject(*inv, "下载或安装失败：" + verified.error());
  auto started = runtime.start_installer(verified.value());
  if (!started.ok()) return reject(*inv, "下载或安装失败：" + started.error());
  // The call is never answered: the installer has taken over and the program ends.
  // The invocation is kept so that its end cannot answer the page with a failure.
  new std::shared_ptr<Invocation>(inv);
  runtime.end_program(app);
}

}  // namespace

void app_version_command(Invocation& inv) {
  App& app = command_arg_app(inv);
  answer_command(inv, Answer::value_of(version_text(app)));
}

void check_update_command(Invocation& inv) { run_as_task(inv, check_update_task); }

void install_update_command(Invocation& inv) { run_as_task(inv, install_update_task); }

}  // namespace norvane
