/*
 * Splits a command line in two: the leading host options fill a HostOptions, and the rest is
 * handed on as the same char pointers, not copies. One index walks argv; each option moves it past
 * itself, and the argument it stands at when the loop ends is the viewer's first. A malformed
 * option ends the parse with a message and no result.
 */
#include "hosts/host_options.h"

#include <charconv>
#include <limits>
#include <string_view>

#include "hosts/printable.h"

namespace host_options {
namespace {

// +NUMBER or +/PATTERN in `arg`; false, with `error` set, for anything else after a +.
bool read_start_at(std::string_view arg, StartAt& start, std::string& error) {
  const std::string_view rest = arg.substr(1);
  if (rest.starts_with('/')) {
    if (rest.size() == 1) {
      error = "+/ needs a PATTERN: +/word starts at the first page with word";
      return false;
    }
    start = StartAt{0, std::string(rest.substr(1))};
    return true;
  }
  int page = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), page);
  // from_chars accepts a minus sign, so without this test +-3 would be read as -3 and refused as
  // out of range instead of as no number.
  const bool digits = !rest.empty() && rest[0] >= '0' && rest[0] <= '9';
  // On overflow from_chars still moves end past all the digits, so +2147483648 gets through here
  // and is refused by the range check below.
  if (!digits || end != rest.data() + rest.size()) {
    error = printable(arg) + " is neither +NUMBER (a page) nor +/PATTERN";
    return false;
  }
  if (ec != std::errc{} || page < 1) {
    error = printable(arg) + ": pages are numbered from 1 to " +
            std::to_string(std::numeric_limits<int>::max());
    return false;
  }
  start = StartAt{page, ""};
  return true;
}

}  // namespace

std::optional<HostOptions> parse_host_options(int argc, char** argv, std::string& error) {
  HostOptions o;
  int i = 1;
  if (argc > 1) {
    const std::string_view first = argv[1];
    if (first == "--help" || first == "-h") o.action = HostOptions::Action::help;
    if (first == "--version") o.action = HostOptions::Action::version;
    // viewer_argv is still empty on this return, so a caller must look at action before indexing
    // it.
    if (o.action != HostOptions::Action::run) return o;
  }
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.starts_with('+')) {
      if (!read_start_at(arg, o.start, error)) return std::nullopt;
      continue;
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
