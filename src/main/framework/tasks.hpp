// The background task runtime: a few worker threads, started on first use.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace norvane {

class TaskPool {
 public:
  explicit TaskPool(unsigned workers = 2) : worker_count_(workers == 0 ? 1 : workers) {}
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Queues `task` and returns at once.
  void spawn(std::function<void()> task);

 private:
  void work();

  unsigned worker_count_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> workers_;
  bool stopping_ = false;
};

// Tasks that run one at a time, in the order they were queued, each started on the
// background when the one before it has ended: work that must never overlap or
// overtake, such as two saves of the same file.
class TaskLane {
 public:
  using Spawner = std::function<void(std::function<void()>)>;
  // `spawn` starts a task on the background. The lane must outlive its tasks.
  explicit TaskLane(Spawner spawn) : spawn_(std::move(spawn)) {}
  TaskLane(const TaskLane&) = delete;
  TaskLane& operator=(const TaskLane&) = delete;

  void queue(std::function<void()> task);

 private:
  void run_first();

  Spawner spawn_;
  std::mutex mutex_;
  std::deque<std::function<void()>> waiting_;
  bool running_ = false;
};

}  // namespace norvane
