#pragma once
// Suggestions for misspelt names in data files, by edit distance.
#include <string>
#include <vector>

namespace drift {

// The nearest of `candidates` to `word` by edit distance (ignoring case), or "" when none is
// close enough to be a likely typo.
std::string nearestName(const std::string& word, const std::vector<std::string>& candidates);

// `; did you mean "NAME"?` for the nearest candidate, or "" when none is close.
std::string didYouMean(const std::string& word, const std::vector<std::string>& candidates);

}  // namespace drift
