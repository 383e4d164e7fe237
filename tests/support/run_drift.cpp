#include "support/run_drift.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace drift::test {

namespace {
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

RunResult runDrift(const std::string& args) {
  TempDir tmp;
  // std::system's child gets the environment the test started with; under node that is not
  // the one setenv changed, so the game's own variables are handed on in the command.
  std::string env;
  for (const char* name : {"DRIFT_ASSETS", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
    if (const char* value = std::getenv(name)) env += std::string(name) + "='" + value + "' ";
  std::string cmd = env + std::string(DRIFT_EXE) + " " + args + " >" + tmp.file("out") + " 2>" +
                    tmp.file("err") + " </dev/null";
  int raw = std::system(cmd.c_str());
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = slurp(tmp.file("out"));
  r.err = slurp(tmp.file("err"));
  return r;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "drift-test-XXXXXX").string();
  path_ = mkdtemp(pattern.data()) ? pattern : std::string();
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

}  // namespace drift::test
