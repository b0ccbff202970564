#include "hosts/host_options.h"

#include <string_view>

#include "hosts/printable.h"

namespace host_options {

std::optional<HostOptions> parse_host_options(int argc, char** argv, std::string& error) {
  HostOptions o;
  int i = 1;
  if (argc > 1) {
    const std::string_view first = argv[1];
    if (first == "--help" || first == "-h") o.action = HostOptions::Action::help;
    if (first == "--version") o.action = HostOptions::Action::version;
    if (o.action != HostOptions::Action::run) return o;
  }
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (!arg.starts_with("--")) break;  // FILE
    if (arg.starts_with("--encoding=")) {
      o.encoding = arg.substr(arg.find('=') + 1);
    } else if (arg == "--encoding") {
      if (i + 1 >= argc) {
        error = "--encoding needs a NAME";
        return std::nullopt;
      }
      o.encoding = argv[++i];
    } else if (arg == "--help" || arg == "--version") {
      error = std::string(arg) + " goes alone, as the first argument";
      return std::nullopt;
    } else {
      error = "unknown option " + printable(arg);
      return std::nullopt;
    }
  }
  o.viewer_argv.push_back(argv[0]);
  for (; i < argc; ++i) o.viewer_argv.push_back(argv[i]);
  o.viewer_argv.push_back(nullptr);
  return o;
}

}  // namespace host_options
