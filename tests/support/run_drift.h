#pragma once
// Runs the drift executable and captures its standard output, standard error and exit status.
#include <string>

namespace drift::test {

struct RunResult {
  int status = -1;
  std::string out, err;
};

// `args` is appended to the executable's path as it stands (shell words).
RunResult runDrift(const std::string& args);

// A fresh temporary folder for one test, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace drift::test
