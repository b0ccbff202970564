/*
 * Turns the viewer's arguments and the records of the files it opened into lines for standard
 * error. Causes are tried in order: a bad argument, a missing FILE, too many options, then a text
 * that did not open, and each of these returns at once, hiding whatever follows. Once the text has
 * opened, the font lines and a failed read of the text can appear together, fonts first. Arguments
 * and file names go through printable before they are shown.
 */
#include "hosts/exit_reason.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "hosts/font_hint.h"
#include "hosts/printable.h"

namespace {

constexpr std::size_t k_most_arguments = 4;  // FILE and three options

char fold(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether the viewer takes `option`: /e, /t, /m0, /m1, /f=TEXT or /i, upper or lower case, with
// anything after the characters that decide.
bool viewer_takes(const std::string& option) {
  if (option.size() < 2 || option[0] != '/') return false;
  // A two-character option has no third character; the '\0' makes /m and /f fail below, while /e,
  // /t and /i are accepted without it.
  const char third = option.size() > 2 ? option[2] : '\0';
  switch (fold(option[1])) {
    case 'E':
    case 'T':
    case 'I':
      return true;
    case 'M':
      return third == '0' || third == '1';
    case 'F':
      return third == '=';
    default:
      return false;
  }
}

std::string shown(const std::string& text) {
  return text.empty() ? "''" : printable(text);
}

// Zero means that no system error was recorded, so strerror, which would describe success, is not
// asked.
std::string reason_of(int error) {
  return error != 0 ? std::strerror(error) : "cannot be opened";
}

std::string text_name(const pc::FileOpen& text) {
  return text.name == "-" ? "standard input" : printable(text.name);
}

}  // namespace

std::string exit_reason(const std::string& program, const std::vector<std::string>& arguments,
                        const std::vector<pc::FileOpen>& opens) {
  const std::string help = "; see " + program + " --help\n";
  // The viewer reads its options first and ends at the first it does not take.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (!viewer_takes(arguments[i])) {
      return program + ": " + shown(arguments[i]) +
             " is not understood: the options after FILE are /e, /t, /m0, /m1 and /f=DIR/" + help;
    }
  }
  if (arguments.empty()) return program + ": no FILE given" + help;
  // The size counts FILE too: five arguments are reported as 4 options.
  if (arguments.size() > k_most_arguments) {
    return program + ": at most three options follow FILE, not " +
           std::to_string(arguments.size() - 1) + help;
  }

  const auto text =
      std::find_if(opens.begin(), opens.end(), [](const pc::FileOpen& o) { return o.text; });
  // Without a record of the text nothing is said, not even about fonts.
  if (text == opens.end()) return {};
  if (!text->opened)
    return program + ": " + text_name(*text) + ": " + reason_of(text->open_error) + "\n";

  std::string said = font_files_reason(program, opens);
  if (text->read_error != 0) {
    said += program + ": cannot read " + text_name(*text) + ": " + std::strerror(text->read_error) +
            "\n";
  }
  return said;
}
