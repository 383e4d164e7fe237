#pragma once
// A list of listeners called in the order added. A listener is the pair (owner, operation);
// adding or removing one during an invocation is safe: the walk takes the count when it starts,
// removed entries are marked dead and compacted after the outermost invocation.
#include <cstddef>
#include <utility>
#include <vector>

namespace drift {

template <class... Args>
class Event {
 public:
  using Thunk = void (*)(void* owner, Args...);

  template <auto Method, class Owner>
  void add(Owner* owner) {
    add(owner, &call<Method, Owner>);
  }
  template <auto Method, class Owner>
  void remove(Owner* owner) {
    remove(owner, &call<Method, Owner>);
  }

  void add(void* owner, Thunk thunk) { listeners_.push_back({owner, thunk}); }

  // Removes the first live entry with this pair.
  void remove(void* owner, Thunk thunk) {
    for (auto& l : listeners_) {
      if (l.owner == owner && l.thunk == thunk) {
        l.thunk = nullptr;
        ++dead_;
        break;
      }
    }
    if (depth_ == 0) compact();
  }

  void invoke(Args... args) {
    ++depth_;
    const std::size_t n = listeners_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Listener l = listeners_[i];
      if (l.thunk) l.thunk(l.owner, args...);
    }
    if (--depth_ == 0) compact();
  }

  std::size_t size() const { return listeners_.size() - dead_; }
  void clear() {
    for (auto& l : listeners_) l.thunk = nullptr;
    dead_ = listeners_.size();
    if (depth_ == 0) compact();
  }

 private:
  struct Listener {
    void* owner;
    Thunk thunk;
  };

  template <auto Method, class Owner>
  static void call(void* owner, Args... args) {
    (static_cast<Owner*>(owner)->*Method)(args...);
  }

  void compact() {
    if (dead_ == 0) return;
    std::size_t out = 0;
    for (std::size_t i = 0; i < listeners_.size(); ++i)
      if (listeners_[i].thunk) listeners_[out++] = listeners_[i];
    listeners_.resize(out);
    dead_ = 0;
  }

  std::vector<Listener> listeners_;
  std::size_t dead_ = 0;
  int depth_ = 0;
};

}  // namespace drift
