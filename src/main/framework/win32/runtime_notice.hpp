// What a user sees when this computer cannot show the program's windows: the web-view
// engine (the Microsoft Edge WebView2 runtime) or the program's loader of it is
// missing. One message box saying what to install, then the program ends.
#pragma once

namespace norvane::win32 {

enum class RuntimeProblem { LoaderMissing, RuntimeMissing };

inline constexpr const char* kRuntimeNoticeTitle = "Norvane Markdown";
inline constexpr const char* kLoaderMissingText =
    "无法启动 Norvane Markdown：程序文件夹中缺少 WebView2Loader.dll。\n\n"
    "请重新安装 Norvane Markdown。";
inline constexpr const char* kRuntimeMissingText =
    "无法启动 Norvane Markdown：这台电脑没有安装 Microsoft Edge WebView2 运行时。\n\n"
    "请从 Microsoft 官方网站下载并安装“Microsoft Edge WebView2 运行时”（Evergreen 版本），"
    "然后重新启动 Norvane Markdown。";

// The exit status after the notice: the program could not run.
inline constexpr int kRuntimeMissingExit = 2;

// Shows the notice for `problem` and ends the process with kRuntimeMissingExit.
[[noreturn]] void exit_with_runtime_notice(RuntimeProblem problem);

}  // namespace norvane::win32
