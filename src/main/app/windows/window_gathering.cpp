#include "app/windows/window_gathering.hpp"

#include "app/windows/editor_windows.hpp"

#include <map>
#include <set>
#include <vector>

namespace norvane {

class WindowGatherings {
 public:
  struct Gathering {
    explicit Gathering(Invocation i) : inv(std::move(i)) {}
    Invocation inv;
    std::string requester;
    std::set<std::string> waiting;  // windows of the snapshot that have not answered
    std::set<std::string> asked;    // of those, the ones whose current page was asked
    Payload answers{Json::array(), {}};  // the documents' texts beside, as they came
  };
  std::map<std::string, Gathering> running;
  unsigned long long next_id = 1;
};

namespace {

WindowGatherings& gatherings(App& app) {
  auto& slot = app.services().gatherings;
  if (!slot) slot = std::make_shared<WindowGatherings>();
  return *slot;
}

// A page that has not received its held document yet would answer with its start
// document; it is asked only after that document has reached it.
void ask_if_ready(App& app, const std::string& id, WindowGatherings::Gathering& g, const std::string& label) {
  if (!g.waiting.count(label) || g.asked.count(label)) return;
  if (!page_ready_for(app, label, kGatherRequestEvent) || holds_undelivered_document(app, label)) return;
  if (emit_event_to(app, label, kGatherRequestEvent, {{"from", g.requester}, {"gathering", id}})) {
    g.asked.insert(label);
  }
}

void finish_if_complete(App& app, const std::string& id) {
  auto& running = gatherings(app).running;
  const auto it = running.find(id);
  if (it == running.end() || !it->second.waiting.empty()) return;
  Invocation inv = std::move(it->second.inv);
  Payload answers = std::move(it->second.answers);
  running.erase(it);
  answer_command(inv, Answer::value_with_texts(std::move(answers)));
}

void give_up(App& app, const std::string& id) {
  auto& running = gatherings(app).running;
  const auto it = running.find(id);
  if (it == running.end()) return;
  std::string missing;
  for (const auto& label : it->second.waiting) missing += (missing.empty() ? "" : "、") + label;
  Invocation inv = std::move(it->second.inv);
  running.erase(it);
  answer_command(inv, Answer::rejection("窗口 " + missing + " 没有及时交出文档"));
}

}  // namespace

void gather_documents_command(Invocation& inv) {
  App& app = command_arg_app(inv);
  const WindowRef requester = command_arg_window(inv);
  WindowGatherings& all = gatherings(app);
  const std::string id = "g-" + std::to_string(all.next_id++);
  auto& g = all.running.emplace(id, WindowGatherings::Gathering(std::move(inv))).first->second;
  g.requester = requester.label;
  for (const auto& label : window_labels(app)) g.waiting.insert(label);
  for (const auto& label : std::vector<std::string>(g.waiting.begin(), g.waiting.end())) {
    ask_if_ready(app, id, g, label);
  }
  finish_if_complete(app, id);
  run_after(app, kGatherBoundMs, [&app, id] { give_up(app, id); });
}

void report_documents_command(Invocation& inv) {
  App& app = command_arg_app(inv);
  const WindowRef window = command_arg_window(inv);
  const std::string id = command_arg_string(inv, "gathering");
  Payload docs = take_command_arg_list(inv, "docs");
  auto& running = gatherings(app).running;
  const auto it = running.find(id);
  if (it == running.end()) {
    answer_command(inv, Answer::rejection("收集 " + id + " 已经结束"));
    return;
  }
  auto& g = it->second;
  // A second answer of the same window (a reload asked it again) adds nothing.
  if (g.waiting.erase(window.label)) {
    g.asked.erase(window.label);
    Payload answer{Json{{"label", window.label}}, {}};
    put_member(answer, "docs", std::move(docs));
    push_element(g.answers, std::move(answer));
  }
  answer_command(inv, Answer::value_of(nullptr));
  finish_if_complete(app, id);
}

void gatherings_page_ready(App& app, const std::string& label) {
  for (auto& [id, g] : gatherings(app).running) ask_if_ready(app, id, g, label);
}

void gatherings_page_reloading(App& app, const std::string& label) {
  // The new page has not seen the request: ask it again once it listens.
  for (auto& [id, g] : gatherings(app).running) g.asked.erase(label);
}

void gatherings_window_gone(App& app, const std::string& label) {
  std::vector<std::string> touched;
  for (auto& [id, g] : gatherings(app).running) {
    if (g.waiting.erase(label)) touched.push_back(id);
    g.asked.erase(label);
  }
  for (const auto& id : touched) finish_if_complete(app, id);
}

}  // namespace norvane
