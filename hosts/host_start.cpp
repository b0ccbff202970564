#include "hosts/host_start.h"

#include <unistd.h>

#include <cstdlib>

#include "hosts/host_options.h"
#include "hosts/printable.h"
#include "hosts/usage.h"
#include "hosts/write_all.h"
#include "pc/data_path.h"

namespace host_start {
namespace {

constexpr int k_status_bad_option = 2;

[[noreturn]] void finish(int fd, const std::string& text, int status) {
  write_all(fd, text.data(), text.size());
  std::exit(status);
}

}  // namespace

std::vector<std::string> user_data_path() {
  return pc::standard_data_path(std::getenv("XDG_DATA_HOME"), std::getenv("XDG_DATA_DIRS"),
                                std::getenv("HOME"), VOLMI_INSTALL_PREFIX "/share/volmi");
}

bool set_text_file(pc::Settings& settings, const char* file, const std::string& encoding,
                   std::string& error) {
  const auto parsed = pc::parse_text_encoding(encoding);
  if (!parsed) {
    error = "iconv knows no encoding " + printable(encoding) + "; iconv -l lists those it knows";
    return false;
  }
  if (file == nullptr) return true;  // the viewer's own message says a FILE is missing
  const bool standard_input = std::string_view(file) == "-";
  if (standard_input && ::isatty(0) == 1) {
    error = "- reads the text from standard input, which is a terminal here; pipe a text into it";
    return false;
  }
  settings.text_file = pc::Settings::TextFile{file, *parsed, standard_input};
  return true;
}

std::vector<char*> read_command_line(const std::string& program, const std::string& shown_in,
                                     int argc, char** argv, pc::Settings& settings,
                                     host_options::StartAt* start) {
  using host_options::HostOptions;
  std::string error;
  auto options = host_options::parse_host_options(argc, argv, error);
  if (options && options->action == HostOptions::Action::help)
    finish(1, usage_page(program, shown_in, user_data_path()), 0);
  if (options && options->action == HostOptions::Action::version)
    finish(1, program + " " VOLMI_VERSION "\n", 0);
  if (!options)
    finish(2, program + ": " + error + "; see " + program + " --help\n", k_status_bad_option);
  settings.data_path = user_data_path();
  if (!set_text_file(settings, options->viewer_argv[1], options->encoding, error))
    finish(2, program + ": " + error + "\n", k_status_bad_option);
  if (start != nullptr) *start = options->start;
  return std::move(options->viewer_argv);
}

}  // namespace host_start
