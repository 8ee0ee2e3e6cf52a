// Files handed to the editor from outside: named at start-up or by a later launch.
#pragma once

#include "framework/application.hpp"

#include <string>
#include <vector>

namespace norvane {

// At the first finished page load in the process, announces the start-up file (unless the
// listen hook already did).
void page_load_hook(App& app, const WindowRef& window, PageLoadStage stage);

// Announces the start-up file as soon as window "main"'s page listens for "open-external",
// while its scripts still start: start-up then reads the file without waiting for the
// whole page to load. Once only, like the page-load hook.
void launch_file_listen_hook(App& app, const WindowRef& window, const std::string& event);

// Announces the first start-up argument that names a regular file, if any.
void open_launch_file(App& app, const std::vector<std::string>& args);

// Whether the page of `window` will be sent a start-up file, so that it shows that file
// as its first document instead of the welcome text.
bool launch_file_coming(const WindowRef& window, const std::vector<std::string>& args);
// The start-up facts of a window's page: {"launchFile": launch_file_coming(...)}, and when true
// "launchPath", the path the announcement will carry, and for a small file that reads successfully
// "launchRecord", the record `read_text_file` answers for it; `launch_file_facts` from this
// process's arguments.
Json launch_file_facts_for(const WindowRef& window, const std::vector<std::string>& args);
Json launch_file_facts(const App& app, const WindowRef& window);

// A later launch: focus window "main" and announce its first argument when it is a
// file; a relative one counts from `cwd`, the later launch's working directory.
void on_second_instance(App& app, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace norvane
