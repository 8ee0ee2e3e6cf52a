// The file commands on the background: a read or save does not hold up other
// commands, answers with the same record once done, and the reads and saves run
// one after another in the order asked.
#include "command_test_support.hpp"

#include "framework/tasks.hpp"

#include <atomic>
#include <chrono>
#include <thread>

namespace norvane::testing {
namespace {

class FileTasksTest : public CommandTest {
 protected:
  FileTasksTest() { log_->background = FakePlatform::Log::Background::Held; }

  // Runs the held background tasks and the main-thread work they post, until none is left.
  void run_background() {
    while (run_held_task(*log_)) {
    }
  }

  Json saved(const std::string& path) {
    return {{"ok", true}, {"path", path}, {"name", path.substr(path.rfind('/') + 1)}, {"text", ""}, {"eol", "\n"}};
  }
};

TEST_F(FileTasksTest, ReadAnswersLaterWhileOtherCommandsAnswerAtOnce) {
  const std::string path = dir_ / "big.md";
  // Large enough to be worth the background, with line endings to normalise.
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += "line " + std::to_string(i) + " 中文\r\n";
  write_bytes(path, bytes);

  PendingCall read = start("read_text_file", {{"path", path}});
  EXPECT_FALSE(read.answered());
  EXPECT_EQ(call("get_window_count").value, 1);

  run_background();
  ASSERT_TRUE(read.answered());
  std::string text = bytes;
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
  const Json expected = {{"ok", true}, {"path", path}, {"name", "big.md"}, {"text", text}, {"eol", "\r\n"}};
  EXPECT_TRUE(read.answer().ok);
  EXPECT_EQ(read.answer().value, expected);
}

TEST_F(FileTasksTest, EverySaveAndReadPathWaitsForTheBackground) {
  const std::string path = dir_ / "doc.md";
  write_bytes(path, "old");

  PendingCall write = start("write_text_file", {{"path", path}, {"content", "a"}, {"eol", "\n"}});
  PendingCall save = start("save_file", {{"content", "b"}, {"saveAs", false}, {"eol", "\n"}, {"currentPath", path}});
  PendingCall save_as = start("save_file", {{"content", "c"}, {"saveAs", true}, {"eol", "\n"}, {"currentPath", path}});
  dialogs_->answer(path);
  PendingCall open = start("open_file_dialog");
  dialogs_->answer(path);
  // Every dialog has closed; nothing is written or read yet.
  EXPECT_FALSE(dialogs_->open());
  for (const PendingCall* pending : {&write, &save, &save_as, &open}) EXPECT_FALSE(pending->answered());
  EXPECT_EQ(read_bytes(path), "old");

  run_background();
  EXPECT_EQ(write.answer().value, saved(path));
  EXPECT_EQ(save.answer().value, saved(path));
  EXPECT_EQ(save_as.answer().value, saved(path));
  // The read came after the saves, and sees the last one.
  EXPECT_EQ(open.answer().value["text"], "c");
  EXPECT_EQ(read_bytes(path), "c");
}

TEST_F(FileTasksTest, SavesOfOneFileRunOneAfterAnotherInTheOrderAsked) {
  const std::string path = dir_ / "doc.md";
  PendingCall first = start("write_text_file", {{"path", path}, {"content", "first"}, {"eol", "\n"}});
  PendingCall second = start("save_file", {{"content", "second"}, {"saveAs", false}, {"eol", "\r\n"}, {"currentPath", path}});
  // save_file writes directly only to an existing file: the first save has not run yet.
  ASSERT_TRUE(dialogs_->open());
  dialogs_->answer(path);

  // Only the first save is on the background; the second waits for it to end.
  EXPECT_EQ(log_->held_tasks.size(), 1u);
  ASSERT_TRUE(run_held_task(*log_));
  EXPECT_TRUE(first.answered());
  EXPECT_FALSE(second.answered());
  EXPECT_EQ(read_bytes(path), "first");

  EXPECT_EQ(log_->held_tasks.size(), 1u);
  ASSERT_TRUE(run_held_task(*log_));
  ASSERT_TRUE(second.answered());
  EXPECT_EQ(second.answer().value["eol"], "\r\n");
  EXPECT_EQ(read_bytes(path), "second");
  EXPECT_FALSE(run_held_task(*log_));
}

TEST_F(FileTasksTest, ArgumentFaultsRejectBeforeAnythingRuns) {
  const Answer missing = call("write_text_file", {{"path", dir_ / "x.md"}, {"content", "x"}});
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.value, "invalid args `eol` for command `write_text_file`: command write_text_file missing required key eol");
  EXPECT_FALSE(call("save_file", {{"content", 1}, {"saveAs", false}, {"eol", "\n"}}).ok);
  EXPECT_TRUE(log_->held_tasks.empty());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "x.md"));
}

// The lane on real worker threads: tasks never overlap and keep their order.
TEST(TaskLaneTest, RunsTasksOneAtATimeInOrderOnWorkerThreads) {
  TaskPool* workers = nullptr;
  // Made before the pool, so that the pool's end (which waits for its threads) comes first.
  TaskLane lane([&workers](std::function<void()> task) { workers->spawn(std::move(task)); });
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  constexpr int kTasks = 40;
  {
    TaskPool pool(4);
    workers = &pool;
    for (int i = 0; i < kTasks; ++i) {
      lane.queue([&, i] {
        if (running.fetch_add(1) != 0) overlapped = true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        {
          std::lock_guard lock(mutex);
          order.push_back(i);
        }
        running.fetch_sub(1);
      });
    }
    for (int waited = 0; waited < 500; ++waited) {
      {
        std::lock_guard lock(mutex);
        if (order.size() == kTasks) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::lock_guard lock(mutex);
  ASSERT_EQ(order.size(), static_cast<std::size_t>(kTasks));
  for (int i = 0; i < kTasks; ++i) EXPECT_EQ(order[i], i);
  EXPECT_FALSE(overlapped);
}

}  // namespace
}  // namespace norvane::testing
