// Gathering the documents of every open window, brokered by the host: only the host
// knows which windows are open, and an event a page emits never tells it who heard.
//
// `gather_documents` (from any window) sends "mig:request" {from, gathering} to each
// open window as soon as its page can take it (loaded, listening, and holding no
// document it has not received yet). Each page answers with `report_documents`
// {gathering, docs}. The command answers once every window of its snapshot has
// answered or is gone: a list of {label, docs} in the order the answers came. When
// an answer is still missing after the bound, it rejects and names those windows.
// Whatever needs to know what every window holds (a change of open mode, an update
// that must not drop unsaved text) can use it. A page stops editing once it has
// answered another window's request, since what is typed after the answer would not
// travel along; the caller hands editing back with the page event "mig:release"
// when it does not go on (the pages also take it back by themselves after a while).
#pragma once

#include "framework/application.hpp"

#include <string>

namespace norvane {

inline constexpr const char* kGatherRequestEvent = "mig:request";
inline constexpr unsigned kGatherBoundMs = 5000;

void gather_documents_command(Invocation& inv);
void report_documents_command(Invocation& inv);

// Told by the window record (editor_windows) as pages load, listen and go.
void gatherings_page_ready(App& app, const std::string& label);
void gatherings_page_reloading(App& app, const std::string& label);
void gatherings_window_gone(App& app, const std::string& label);

}  // namespace norvane
