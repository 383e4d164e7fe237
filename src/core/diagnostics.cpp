/*
 * Collects distinct problem messages in first-report order.
 */
#include "core/diagnostics.h"

#include <algorithm>
#include <cstdio>

namespace drift {

void Diagnostics::report(std::string message) {
  // Whole texts are compared, so messages differing only in a number are each kept.
  if (std::find(messages_.begin(), messages_.end(), message) != messages_.end()) return;
  if (echo_) std::fprintf(stderr, "drift: %s\n", message.c_str());
  messages_.push_back(std::move(message));
}

}  // namespace drift
