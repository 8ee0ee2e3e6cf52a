#include "framework/tasks.hpp"

#include <cstdio>
#include <exception>

namespace norvane {
namespace {

// A failure ends the task, never the worker thread it ran on.
void run_reporting_failure(const std::function<void()>& task) {
  try {
    task();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "norvane: background task failed: %s\n", e.what());
  }
}

}  // namespace

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
}

void TaskPool::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (workers_.empty()) {
      for (unsigned i = 0; i < worker_count_; ++i) workers_.emplace_back([this] { work(); });
    }
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void TaskPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    run_reporting_failure(task);
  }
}

void TaskLane::queue(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(task));
    if (running_) return;
    running_ = true;
  }
  spawn_([this] { run_first(); });
}

void TaskLane::run_first() {
  std::function<void()> task;
  {
    std::lock_guard lock(mutex_);
    task = std::move(waiting_.front());
    waiting_.pop_front();
  }
  // A failed task must not stop the lane: the ones after it still run.
  run_reporting_failure(task);
  {
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) {
      running_ = false;
      return;
    }
  }
  // Started afresh rather than run here, so that the worker is free in between.
  spawn_([this] { run_first(); });
}

}  // namespace norvane
