// The host options of volmi and volmi-window: read before the viewer's command line, which is
// handed over untouched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host_options {

// Where the reading starts: +NUMBER, a page, or +/PATTERN, the first page with a match.
struct StartAt {
  int page = 0;         // from 1; 0 when not given
  std::string pattern;  // not empty when given
  bool operator==(const StartAt&) const = default;
};

struct HostOptions {
  enum class Action : std::uint8_t { run, help, version };
  Action action = Action::run;
  std::string encoding = "auto";  // --encoding=NAME
  StartAt start;                  // +NUMBER or +/PATTERN, the last one given
  // argv[0], then the viewer's command line from FILE on, then a null pointer.
  std::vector<char*> viewer_argv;
};

// --help, -h and --version only as the first argument; --encoding=NAME (or --encoding NAME)
// before FILE, and +NUMBER or +/PATTERN; -- ends the host options. The first argument that is none
// of these is FILE. None, with `error` set, for an option that is not one of them.
std::optional<HostOptions> parse_host_options(int argc, char** argv, std::string& error);

}  // namespace host_options
