#pragma once
// A piece of a script's work written as a coroutine: lazy until started on its script
// (SceneScript::startStep), its first stretch runs at once, `co_await WaitSeconds{s}` suspends
// it for s seconds of game time, and the runtime resumes it between tick and lateTick.
#include <exception>
#include <utility>

#include "core/coroutine.h"

namespace drift {

class DelayedStep {
 public:
  struct promise_type {
    float waitSeconds = -1;  // set by the awaiter that suspended the step, -1 when none

    DelayedStep get_return_object() {
      return DelayedStep(co::coroutine_handle<promise_type>::from_promise(*this));
    }
    co::suspend_always initial_suspend() noexcept { return {}; }
    co::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = co::coroutine_handle<promise_type>;

  DelayedStep() = default;
  explicit DelayedStep(Handle h) : handle_(h) {}
  DelayedStep(DelayedStep&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  DelayedStep& operator=(DelayedStep&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  DelayedStep(const DelayedStep&) = delete;
  DelayedStep& operator=(const DelayedStep&) = delete;
  ~DelayedStep() { reset(); }

  bool valid() const { return bool(handle_); }
  bool done() const { return !handle_ || handle_.done(); }
  Handle handle() const { return handle_; }

 private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Suspends a DelayedStep for this many seconds of game time.
struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(DelayedStep::Handle h) const noexcept { h.promise().waitSeconds = seconds; }
  void await_resume() const noexcept {}
};

}  // namespace drift
