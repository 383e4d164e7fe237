#pragma once
// 32-bit signed integers by string key, kept across launches. A key never written reads 0.
// Writes change memory at once; the platform makes them durable at the end of the frame.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace drift {

class PersistentStore {
 public:
  using Map = std::map<std::string, std::int32_t, std::less<>>;

  std::int32_t getInt(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? 0 : it->second;
  }
  void setInt(std::string_view key, std::int32_t value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
      values_.emplace(std::string(key), value);
    } else if (it->second == value) {
      return;
    } else {
      it->second = value;
    }
    dirty_ = true;
  }
  bool hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }
  const Map& values() const { return values_; }

  // For the platform: what was loaded, and whether anything changed since the last save.
  void replaceAll(Map values) {
    values_ = std::move(values);
    dirty_ = false;
  }
  bool dirty() const { return dirty_; }
  void markSaved() { dirty_ = false; }

 private:
  Map values_;
  bool dirty_ = false;
};

}  // namespace drift
