// A process-wide flag that lets an action run the first time only.
#pragma once

#include <functional>
#include <mutex>

namespace norvane {

class OnceFlag {
 public:
  bool complete() const { return done_; }

 private:
  friend void run_once(OnceFlag& flag, const std::function<void()>& action);
  std::once_flag flag_;
  bool done_ = false;
};

inline void run_once(OnceFlag& flag, const std::function<void()>& action) {
  std::call_once(flag.flag_, [&] {
    flag.done_ = true;  // complete whatever the action finds or throws
    action();
  });
}

}  // namespace norvane
