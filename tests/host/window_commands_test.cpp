// Editor windows and the move of documents between them: labels, a window's held
// document, the host-brokered gathering and migrate_apply with its safeguards.
#include "app/context/app_context.hpp"
#include "app/windows/editor_windows.hpp"
#include "command_test_support.hpp"

namespace norvane::testing {
namespace {

// The fixture builds an App with the editor-window hooks over a FakePlatform. Its shared log
// records created and destroyed windows, delivered events and delayed tasks, and tests change its
// behaviour after build. "main" exists from the start, and background work runs at once unless a
// test sets Held.
class WindowCommandsTest : public ::testing::Test {
 protected:
  WindowCommandsTest() : log_(std::make_shared<FakePlatform::Log>()) {
    log_->windows = {"main"};
    log_->background = FakePlatform::Log::Background::AtOnce;
    AppBuilder builder;
    builder.invoke_handler(command_dispatcher)
        .on_page_load(editor_windows_page_load)
        .on_window_event(editor_windows_window_event)
        .on_listen(editor_windows_listen);
    AppContext context;
    context.permissions = resolved_grants();
    app_ = builder.build(std::move(context), std::make_unique<FakePlatform>(log_));
  }

  // The window's page loads and its bridge listens for the events it takes.
  void page_starts(const std::string& label, bool finishes = true) {
    // The order is load start, then listening for the three events, then load finish. Passing
    // finishes=false leaves a window that listens but has not finished loading.
    app_->page_load(WindowRef{label}, PageLoadStage::Started);
    for (const char* e : {"mig:adopt-doc", "mig:adopt-tabs", "mig:request"}) {
      call_command(*app_, label, "plugin:event|listen", {{"event", e}, {"handler", 1}});
    }
    if (finishes) app_->page_load(WindowRef{label}, PageLoadStage::Finished);
  }

  Answer call(const std::string& command, const Json& args, const std::string& window = "main") {
    return call_command(*app_, window, command, args);
  }

  std::vector<DeliveredEvent> events_named(const std::string& name) const {
    std::vector<DeliveredEvent> out;
    for (const auto& e : log_->events) {
      if (e.name == name) out.push_back(e);
    }
    return out;
  }

  // A document entry whose path doubles as its name. The text defaults to "x".
  static Json doc(const std::string& path, const std::string& text = "x") {
    return {{"path", path}, {"name", path}, {"text", text}, {"eol", "\n"}, {"dirty", false}};
  }

  std::shared_ptr<FakePlatform::Log> log_;
  std::unique_ptr<App> app_;
  ScratchFolder dir_;
};

// Labels are "win-N" with the smallest free N: after win-1 closes, the next window takes win-1
// again although win-2 exists. "main" never counts. A null path and a missing path both open an
// empty window.
TEST_F(WindowCommandsTest, LabelsTakeTheSmallestFreeNumber) {
  EXPECT_EQ(call("open_new_window", {{"path", nullptr}}).value, "win-1");
  EXPECT_EQ(call("open_new_window", Json::object()).value, "win-2");
  app_->platform().destroy_window("win-1");
  EXPECT_EQ(call("open_new_window", {{"path", nullptr}}).value, "win-1");
  EXPECT_EQ(next_window_label({"main", "win-1", "win-3"}), "win-2");
  EXPECT_EQ(next_window_label({"win-2", "main"}), "win-1");
  // Every further window has the settings of window "main".
  const WindowSpec& spec = log_->created.back();
  EXPECT_EQ(spec.title, "未命名 — Norvane Markdown");
  EXPECT_EQ(spec.url, "index.html");
  EXPECT_EQ(std::make_pair(spec.width, spec.height), std::make_pair(1380, 880));
  EXPECT_EQ(std::make_pair(*spec.min_width, *spec.min_height), std::make_pair(860, 520));
}

TEST_F(WindowCommandsTest, AFileReachesItsNewWindowOnceItsPageHasLoadedAndListens) {
  // A file with a BOM and CRLF line ends. The delivered text has neither, and "eol" and "bom"
  // record them.
  write_bytes(dir_ / "crlf.md", "\xEF\xBB\xBFone\r\ntwo\r\n");
  page_starts("main");
  const Answer a = call("open_new_window", {{"path", dir_ / "crlf.md"}});
  ASSERT_TRUE(a.ok) << a.value;
  EXPECT_EQ(a.value, "win-1");
  // Listening alone is not enough: the page's handlers may not exist yet.
  page_starts("win-1", /*finishes=*/false);
  // The window holds the document until its page finishes loading, because handlers may not exist
  // before then.
  EXPECT_TRUE(events_named("mig:adopt-doc").empty());
  EXPECT_TRUE(holds_undelivered_document(*app_, "win-1"));
  app_->page_load(WindowRef{"win-1"}, PageLoadStage::Finished);
  auto adopted = events_named("mig:adopt-doc");
  ASSERT_EQ(adopted.size(), 1u);
  EXPECT_EQ(adopted[0].label, "win-1");
  EXPECT_EQ(adopted[0].payload_json, Json({{"path", dir_ / "crlf.md"}, {"name", "crlf.md"},
                                           {"text", "one\ntwo\n"}, {"eol", "\r\n"}, {"bom", true}}).dump());
  // The document's text travels as one text beside the JSON.
  EXPECT_EQ(adopted[0].texts_beside, 1u);
  // A reload does not bring it a second time.
  page_starts("win-1");
  EXPECT_EQ(events_named("mig:adopt-doc").size(), 1u);
}

// With background work held, neither the earlier save nor the open answers, and no window exists
// yet. Draining the queue runs the save before the read, so the new window receives "saved" rather
// than "old".
TEST_F(WindowCommandsTest, ANewWindowsFileIsReadInTheBackgroundAfterTheSavesAskedBefore) {
  log_->background = FakePlatform::Log::Background::Held;
  write_bytes(dir_ / "a.md", "old");
  auto saved = std::make_shared<std::optional<Answer>>(), opened = std::make_shared<std::optional<Answer>>();
  send_command(*app_, "main", "write_text_file", {{"path", dir_ / "a.md"}, {"content", "saved"}, {"eol", "\n"}},
               [saved](Answer a) { *saved = std::move(a); });
  send_command(*app_, "main", "open_new_window", {{"path", dir_ / "a.md"}}, [opened](Answer a) { *opened = std::move(a); });
  EXPECT_FALSE(opened->has_value());
  EXPECT_TRUE(log_->created.empty());
  // Runs held tasks until none remain, including any queued by tasks already run.
  while (run_held_task(*log_)) {
  }
  ASSERT_TRUE(saved->has_value() && opened->has_value());
  EXPECT_EQ((*opened)->value, "win-1");
  page_starts("win-1");
  const auto adopted = events_named("mig:adopt-doc");
  ASSERT_EQ(adopted.size(), 1u);
  EXPECT_EQ(Json::parse(adopted[0].payload_json)["text"], "saved");
}

// A byte that is not UTF-8 is replaced, and the payload gains "lossy": true. There is no "bom" key
// when the file had none.
TEST_F(WindowCommandsTest, AFileWithReplacedBytesReachesItsNewWindowMarkedAsSuch) {
  write_bytes(dir_ / "latin1.md", "caf\xE9\n");
  ASSERT_EQ(call("open_new_window", {{"path", dir_ / "latin1.md"}}).value, "win-1");
  page_starts("win-1");
  const auto adopted = events_named("mig:adopt-doc");
  ASSERT_EQ(adopted.size(), 1u);
  EXPECT_EQ(adopted[0].payload_json, Json({{"path", dir_ / "latin1.md"}, {"name", "latin1.md"},
                                           {"text", "caf\xEF\xBF\xBD\n"}, {"eol", "\n"}, {"lossy", true}}).dump());
}

// An unreadable file still opens a window and answers ok; it just delivers no document.
TEST_F(WindowCommandsTest, AFileThatCannotBeReadOpensAnEmptyWindow) {
  const Answer a = call("open_new_window", {{"path", dir_ / "missing.md"}});
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.value, "win-1");
  page_starts("win-1");
  EXPECT_TRUE(events_named("mig:adopt-doc").empty());
}

// The platform's failure text becomes the rejection, and no window is added.
TEST_F(WindowCommandsTest, AWindowThatCannotBeBuiltIsRejectedWithItsText) {
  log_->fail_create = "no display";
  EXPECT_EQ(call("open_new_window", {{"path", nullptr}}).value, "no display");
  EXPECT_EQ(log_->windows, std::vector<std::string>{"main"});
}

// Each refusal comes before anything changes: no window is created or destroyed and no tabs are
// sent. The mode is case-sensitive, so "Tabs" is unknown. A keepLabel naming no existing window is
// refused in both modes.
TEST_F(WindowCommandsTest, MigrateApplyRefusesWhatWouldLoseDocuments) {
  log_->windows = {"main", "win-1"};
  page_starts("main");
  page_starts("win-1");
  struct Case {
    Json args;
    std::string rejection;
  };
  const std::vector<Case> cases = {
      {{{"mode", "Tabs"}, {"docs", Json::array()}, {"keepLabel", "main"}}, "未知模式 Tabs"},
      {{{"mode", "tabs"}, {"docs", "x"}, {"keepLabel", "main"}},
       "invalid args `docs` for command `migrate_apply`: invalid type: string \"x\", expected a sequence"},
      {{{"mode", "tabs"}, {"docs", Json::array()}},
       "invalid args `keepLabel` for command `migrate_apply`: command migrate_apply missing required key keepLabel"},
      {{{"mode", "tabs"}, {"docs", Json::array({doc("/a")})}, {"keepLabel", "win-7"}},
       "窗口 win-7 已不存在，文档保持原样"},
      {{{"mode", "windows"}, {"docs", Json::array({doc("/a")})}, {"keepLabel", "win-7"}},
       "窗口 win-7 已不存在，文档保持原样"},
  };
  for (const Case& c : cases) {
    const Answer a = call("migrate_apply", c.args);
    EXPECT_FALSE(a.ok) << c.args.dump();
    EXPECT_EQ(a.value, c.rejection) << c.args.dump();
  }
  EXPECT_TRUE(log_->destroyed.empty());
  EXPECT_EQ(log_->created.size(), 0u);
  EXPECT_TRUE(events_named("mig:adopt-tabs").empty());
}

// Tabs mode sends all documents as one mig:adopt-tabs event to the kept window and closes every
// other window. Here the call comes from win-2 itself.
TEST_F(WindowCommandsTest, TabsGoToTheKeptWindowAloneAndTheOthersClose) {
  log_->windows = {"main", "win-1", "win-2"};
  for (const char* w : {"main", "win-1", "win-2"}) page_starts(w);
  const Json docs = Json::array({doc("/a"), doc("/b")});
  const Answer a = call("migrate_apply", {{"mode", "tabs"}, {"docs", docs}, {"keepLabel", "win-2"}}, "win-2");
  EXPECT_TRUE(a.ok) << a.value;
  const auto adopted = events_named("mig:adopt-tabs");
  ASSERT_EQ(adopted.size(), 1u);
  EXPECT_EQ(adopted[0].label, "win-2");
  EXPECT_EQ(Json::parse(adopted[0].payload_json), Json({{"docs", docs}}));
  EXPECT_EQ(log_->windows, std::vector<std::string>{"win-2"});
}

TEST_F(WindowCommandsTest, TabsAreRefusedWhenTheKeptWindowDoesNotListen) {
  log_->windows = {"main", "win-1"};
  page_starts("main");  // win-1's page never started
  // win-1 exists but never listened, so it could not receive the tabs; the move is refused and
  // both windows stay.
  const Answer a = call("migrate_apply", {{"mode", "tabs"}, {"docs", Json::array({doc("/a")})}, {"keepLabel", "win-1"}});
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.value, "窗口 win-1 无法接收文档，文档保持原样");
  EXPECT_EQ(log_->windows, (std::vector<std::string>{"main", "win-1"}));
}

// Windows mode first opens one window per document. Their labels skip the labels still in use, so
// they are win-2..win-4. Only then does it close every old window, the kept one included. Each new
// window gets its document once its page loads, in document order.
TEST_F(WindowCommandsTest, WindowsOpenOnePerDocumentBeforeTheOldOnesClose) {
  log_->windows = {"main", "win-1"};
  page_starts("main");
  page_starts("win-1");
  const Json docs = Json::array({doc("/a"), doc("/b"), doc("/c")});
  const Answer a = call("migrate_apply", {{"mode", "windows"}, {"docs", docs}, {"keepLabel", "main"}});
  EXPECT_TRUE(a.ok) << a.value;
  EXPECT_EQ(log_->windows, (std::vector<std::string>{"win-2", "win-3", "win-4"}));
  EXPECT_EQ(log_->destroyed, (std::vector<std::string>{"main", "win-1"}));
  for (int i = 0; i < 3; ++i) page_starts("win-" + std::to_string(i + 2));
  const auto adopted = events_named("mig:adopt-doc");
  ASSERT_EQ(adopted.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(adopted[i].label, "win-" + std::to_string(i + 2));
    EXPECT_EQ(Json::parse(adopted[i].payload_json), docs[i]);
  }
}

// The page sends documents' texts beside the JSON (a text and its last saved text often one
// string); they reach each window beside its event's JSON, each document with its own.
TEST_F(WindowCommandsTest, DocumentsTextsTravelBesideFromThePageToEachWindow) {
  const std::string big(70000, 'x'), crlf = "行一\r\n行二\r\n\"\\";
  const Json docs = Json::array({{{"path", "/a"}, {"text", big}, {"lastSaved", big}, {"eol", "\r\n"}},
                                 {{"path", nullptr}, {"text", crlf}, {"lastSaved", ""}},
                                 {{"path", "/c"}, {"text", big}, {"lastSaved", crlf}}});
  // Builds a request whose JSON has null at each place a text belongs. Each LongText lists the
  // JSON pointers it fills, so one string can fill several places: `big` fills three and `crlf`
  // two.
  const auto beside = [&] {
    Payload args{{{"mode", nullptr}, {"docs", docs}, {"keepLabel", "main"}}, {}};
    for (const char* place : {"/docs/0/text", "/docs/0/lastSaved", "/docs/1/text", "/docs/2/text", "/docs/2/lastSaved"}) {
      args.json[Json::json_pointer(place)] = nullptr;
    }
    args.texts = {LongText{{"/docs/0/text", "/docs/0/lastSaved", "/docs/2/text"}, big},
                  LongText{{"/docs/1/text", "/docs/2/lastSaved"}, crlf}};
    return args;
  };
  page_starts("main");
  Payload to_tabs = beside();
  to_tabs.json["mode"] = "tabs";
  ASSERT_TRUE(call_command_with_texts(*app_, "main", "migrate_apply", std::move(to_tabs)).ok);
  const auto tabs = events_named("mig:adopt-tabs");
  ASSERT_EQ(tabs.size(), 1u);
  EXPECT_EQ(Json::parse(tabs[0].payload_json), Json({{"docs", docs}}));
  // The count is of distinct strings (2), not of places filled (5).
  EXPECT_EQ(tabs[0].texts_beside, 2u);

  Payload to_windows = beside();
  to_windows.json["mode"] = "windows";
  ASSERT_TRUE(call_command_with_texts(*app_, "main", "migrate_apply", std::move(to_windows)).ok);
  // After the tabs move only "main" was left, so the new windows are win-1..win-3.
  for (int i = 0; i < 3; ++i) page_starts("win-" + std::to_string(i + 1));
  const auto adopted = events_named("mig:adopt-doc");
  ASSERT_EQ(adopted.size(), 3u);
  // Each window gets only the texts its own document uses. Document 0 uses `big` twice, which
  // counts once; document 1 uses only `crlf`; document 2 uses both.
  const std::size_t beside_each[] = {1, 1, 2};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Json::parse(adopted[i].payload_json), docs[i]);
    EXPECT_EQ(adopted[i].texts_beside, beside_each[i]);
  }
}

// With no documents, a single blank window replaces the old ones and holds nothing.
TEST_F(WindowCommandsTest, WindowsWithNoDocumentLeaveOneBlankWindow) {
  page_starts("main");
  EXPECT_TRUE(call("migrate_apply", {{"mode", "windows"}, {"docs", Json::array()}, {"keepLabel", "main"}}).ok);
  EXPECT_EQ(log_->windows, std::vector<std::string>{"win-1"});
  EXPECT_FALSE(holds_undelivered_document(*app_, "win-1"));
}

// Two windows are created before the third creation fails. Both are destroyed again, "main" stays
// and the platform's failure text is returned.
TEST_F(WindowCommandsTest, AFailedMoveIntoWindowsClosesTheWindowsItOpened) {
  page_starts("main");
  log_->fail_create = "out of windows";
  log_->creates_before_failure = 2;
  const Json docs = Json::array({doc("/a"), doc("/b"), doc("/c")});
  const Answer a = call("migrate_apply", {{"mode", "windows"}, {"docs", docs}, {"keepLabel", "main"}});
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.value, "out of windows");
  EXPECT_EQ(log_->windows, std::vector<std::string>{"main"});
  EXPECT_EQ(log_->destroyed, (std::vector<std::string>{"win-1", "win-2"}));
}

// win-1 still holds a document its page has not taken, so closing it would lose that document and
// both modes are refused.
TEST_F(WindowCommandsTest, NoWindowClosesBeforeItsPageHasTakenItsDocument) {
  write_bytes(dir_ / "a.md", "a");
  page_starts("main");
  ASSERT_EQ(call("open_new_window", {{"path", dir_ / "a.md"}}).value, "win-1");
  for (const char* mode : {"windows", "tabs"}) {
    const Answer a = call("migrate_apply", {{"mode", mode}, {"docs", Json::array({doc("/b")})}, {"keepLabel", "main"}});
    EXPECT_FALSE(a.ok) << mode;
    EXPECT_EQ(a.value, "窗口 win-1 尚未载入完成，文档保持原样") << mode;
  }
  EXPECT_EQ(log_->windows, (std::vector<std::string>{"main", "win-1"}));
}

// --- the gathering ---

struct Pending {
  // Shared so that the command's callback can fill the slot after gather() has returned.
  std::shared_ptr<std::optional<Answer>> slot = std::make_shared<std::optional<Answer>>();
};

class GatheringTest : public WindowCommandsTest {
 protected:
  Pending gather(const std::string& window = "main") {
    Pending p;
    send_command(*app_, window, "gather_documents", Json::object(), [slot = p.slot](Answer a) { *slot = std::move(a); });
    return p;
  }
  // The gathering named in the latest request that reached `window`.
  std::string request_to(const std::string& window) const {
    // Returns the id from the last mig:request delivered to `window`, or an empty string if none
    // was.
    std::string id;
    for (const auto& e : log_->events) {
      if (e.name == "mig:request" && e.label == window) id = Json::parse(e.payload_json)["gathering"];
    }
    return id;
  }
  Answer report(const std::string& window, const Json& docs) {
    return call("report_documents", {{"gathering", request_to(window)}, {"docs", docs}}, window);
  }
  void time_passes() {
    // Moving the tasks out empties the log first, so each task runs once and its delay is ignored.
    auto delayed = std::move(log_->delayed);
    for (auto& [ms, task] : delayed) task();
  }
};

// The request names the asking window in "from". The answer lists the windows in the order their
// reports arrived (win-2, main, win-1), empty reports included.
TEST_F(GatheringTest, AnswersOnceEveryWindowHasAnsweredInTheOrderOfTheAnswers) {
  log_->windows = {"main", "win-1", "win-2"};
  for (const char* w : {"main", "win-1", "win-2"}) page_starts(w);
  Pending p = gather("win-1");
  EXPECT_EQ(Json::parse(events_named("mig:request")[0].payload_json)["from"], "win-1");
  EXPECT_TRUE(report("win-2", Json::array({doc("/b")})).ok);
  EXPECT_TRUE(report("main", Json::array({doc("/a")})).ok);
  EXPECT_FALSE(p.slot->has_value());
  EXPECT_TRUE(report("win-1", Json::array()).ok);
  ASSERT_TRUE(p.slot->has_value());
  EXPECT_TRUE((*p.slot)->ok);
  EXPECT_EQ((*p.slot)->value, Json::parse(R"([{"label":"win-2","docs":[{"path":"/b","name":"/b","text":"x","eol":"\n","dirty":false}]},
    {"label":"main","docs":[{"path":"/a","name":"/a","text":"x","eol":"\n","dirty":false}]},{"label":"win-1","docs":[]}])"));
  // An answer after the end is refused and changes nothing.
  EXPECT_FALSE(report("main", Json::array()).ok);
}

TEST_F(GatheringTest, ReportedTextsComeBackBesideTheAnswer) {
  log_->windows = {"main", "win-1"};
  page_starts("main");
  page_starts("win-1");
  Pending p = gather();
  EXPECT_TRUE(report("main", Json::array()).ok);
  Payload docs{{{"gathering", request_to("win-1")}, {"docs", Json::array({doc("/a", "")})}},
               {LongText{{"/docs/0/text"}, "中文\r\n\u2028"}}};
  docs.json["docs"][0]["text"] = nullptr;
  EXPECT_TRUE(call_command_with_texts(*app_, "win-1", "report_documents", std::move(docs)).ok);
  ASSERT_TRUE(p.slot->has_value());
  ASSERT_EQ((*p.slot)->long_texts.size(), 1u);
  // Each place gains the index of its window's entry in the answer array: win-1 answered second,
  // so "/docs/0/text" becomes "/1/docs/0/text".
  EXPECT_EQ((*p.slot)->long_texts[0].places, std::vector<std::string>{"/1/docs/0/text"});
  EXPECT_EQ((*p.slot)->value[1]["docs"][0], doc("/a", "中文\r\n\u2028"));
}

// A window still holding an undelivered document is not asked yet. Once its page loads, the
// document is delivered before the request, so its report can include that document.
TEST_F(GatheringTest, WaitsForAWindowStillLoadingAndAsksItAfterItsDocument) {
  write_bytes(dir_ / "a.md", "a");
  page_starts("main");
  ASSERT_EQ(call("open_new_window", {{"path", dir_ / "a.md"}}).value, "win-1");
  Pending p = gather();
  EXPECT_TRUE(report("main", Json::array()).ok);
  EXPECT_FALSE(p.slot->has_value());
  EXPECT_TRUE(request_to("win-1").empty());
  page_starts("win-1");
  // The document first, then the request, so the answer holds the document.
  std::vector<std::string> order;
  for (const auto& e : log_->events) {
    if (e.label == "win-1") order.push_back(e.name);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"mig:adopt-doc", "mig:request"}));
  EXPECT_TRUE(report("win-1", Json::array({doc(dir_ / "a.md")})).ok);
  ASSERT_TRUE(p.slot->has_value());
  EXPECT_EQ((*p.slot)->value.size(), 2u);
}

TEST_F(GatheringTest, AWindowThatIsGoneNeedNotAnswer) {
  log_->windows = {"main", "win-1"};
  page_starts("main");
  page_starts("win-1");
  Pending p = gather();
  EXPECT_TRUE(report("main", Json::array()).ok);
  // Closing the window stands in for its answer, so the gathering ends with main's entry alone.
  app_->platform().destroy_window("win-1");
  ASSERT_TRUE(p.slot->has_value());
  EXPECT_TRUE((*p.slot)->ok);
  EXPECT_EQ((*p.slot)->value.size(), 1u);
}

TEST_F(GatheringTest, AMissingAnswerEndsTheGatheringWithARejectionAfterTheBound) {
  log_->windows = {"main", "win-1", "win-2"};
  for (const char* w : {"main", "win-1", "win-2"}) page_starts(w);
  Pending p = gather();
  EXPECT_TRUE(report("main", Json::array()).ok);
  ASSERT_EQ(log_->delayed.size(), 1u);
  // One 5000 ms task is pending. When it runs, the gathering is rejected, naming the windows that
  // did not answer, and later reports are refused.
  EXPECT_EQ(log_->delayed[0].first, 5000u);
  time_passes();
  ASSERT_TRUE(p.slot->has_value());
  EXPECT_FALSE((*p.slot)->ok);
  EXPECT_EQ((*p.slot)->value, "窗口 win-1、win-2 没有及时交出文档");
  EXPECT_FALSE(report("win-1", Json::array()).ok);
}

TEST_F(GatheringTest, AReloadedWindowIsAskedAgain) {
  log_->windows = {"main", "win-1"};
  page_starts("main");
  page_starts("win-1");
  Pending p = gather();
  EXPECT_TRUE(report("main", Json::array()).ok);
  page_starts("win-1");
  // The three requests went to main and win-1, then to win-1 again after its reload. Its report to
  // the newest id ends the gathering.
  EXPECT_EQ(events_named("mig:request").size(), 3u);
  EXPECT_TRUE(report("win-1", Json::array()).ok);
  EXPECT_TRUE(p.slot->has_value());
}

}  // namespace
}  // namespace norvane::testing
