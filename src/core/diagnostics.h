#pragma once
// Problems found inside a running scene: reported once each and kept for tests to read. The
// game carries on.
#include <string>
#include <vector>

namespace drift {

class Diagnostics {
 public:
  void report(std::string message);
  const std::vector<std::string>& messages() const { return messages_; }
  void setEcho(bool echo) { echo_ = echo; }

 private:
  std::vector<std::string> messages_;
  bool echo_ = true;
};

}  // namespace drift
