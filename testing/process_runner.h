// Runs a program of the project as a test would: standard input empty, both output streams
// captured, bounded in time.
#pragma once

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct ProcessOptions {
  std::filesystem::path cwd = ".";
  std::vector<std::pair<std::string, std::string>> env;  // set for the run, over the inherited
  // Sends `signal` once `signal_when` exists (the program has reached a point it marks so).
  std::optional<std::filesystem::path> signal_when;
  int signal = SIGTERM;
  std::chrono::seconds limit{30};  // then the program is killed
};

struct ProcessResult {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  bool signalled = false;
  bool timed_out = false;
  std::string out, err;
};

// The absolute path of a program of the build: `relative` to the build directory ($VOLMI_BIN).
std::string program_path(const std::string& relative);

// argv[0] is the program's path.
ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options);

}  // namespace testing_support
