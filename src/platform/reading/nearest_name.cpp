/*
 * Suggests the closest known name for a misspelt word: editDistance scores each candidate,
 * nearestName keeps the lowest score, and didYouMean wraps the winner for a message.
 */
#include "platform/reading/nearest_name.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace drift {

namespace {

// Levenshtein distance in a single row, ignoring case: "cat" to "Cart" gives 1, for the inserted
// r.
std::size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Holds the previous row's value at j - 1, which row[j - 1] no longer has.
    std::size_t diag = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t up = row[j];
      bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                  std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string nearestName(const std::string& word, const std::vector<std::string>& candidates) {
  std::string best;
  std::size_t bestDistance = SIZE_MAX;
  for (const auto& c : candidates) {
    std::size_t d = editDistance(word, c);
    // Strictly less, so the first of equally near candidates wins; with no candidates SIZE_MAX
    // stays and the result is empty.
    if (d < bestDistance) {
      bestDistance = d;
      best = c;
    }
  }
  // Only a near miss is worth suggesting.
  return bestDistance <= std::max<std::size_t>(2, word.size() / 3) ? best : std::string();
}

std::string didYouMean(const std::string& word, const std::vector<std::string>& candidates) {
  std::string n = nearestName(word, candidates);
  return n.empty() ? std::string() : "; did you mean \"" + n + "\"?";
}

}  // namespace drift
