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

}  // namespace norvane
