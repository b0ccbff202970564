#include "hosts/host_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "hosts/exit_reason.h"
#include "hosts/host_options.h"
#include "hosts/line_end.h"
#include "hosts/printable.h"
#include "hosts/usage.h"
#include "hosts/write_all.h"
#include "pc/data_path.h"

namespace host_start {
namespace {

constexpr int k_status_bad_option = 2;

// The viewer's arguments after its name, for what is said when it ends.
std::vector<std::string> g_viewer_arguments;

std::string installed_data_dir() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return pc::installed_data_dir(ec ? "" : self.string(), VOLMI_INSTALL_PREFIX "/share/volmi");
}

// A closed standard stream would be taken by the next file opened (the terminal, say), and what
// is written or read there would go astray: each is held open on /dev/null instead. The lowest
// free descriptor is taken, so the streams are filled in order.
void hold_closed_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF)
      ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  }
}

[[noreturn]] void finish(int fd, const std::string& text, int status) {
  write_all(fd, text.data(), text.size());
  std::exit(status);
}

}  // namespace

std::vector<std::string> user_data_path() {
  return pc::standard_data_path(std::getenv("XDG_DATA_HOME"), std::getenv("XDG_DATA_DIRS"),
                                std::getenv("HOME"), installed_data_dir());
}

bool set_text_file(pc::Settings& settings, const char* file, const std::string& encoding,
                   std::string& error) {
  // iconv reads what follows a / as flags: "//" would be the locale's own encoding.
  const auto parsed =
      encoding.find('/') == std::string::npos ? pc::parse_text_encoding(encoding) : std::nullopt;
  if (!parsed) {
    error = "iconv knows no encoding " + printable(encoding) + "; iconv -l lists those it knows";
    return false;
  }
  if (file == nullptr) return true;  // the viewer's own message says a FILE is missing
  const bool standard_input = std::string_view(file) == "-";
  if (standard_input && ::fcntl(0, F_GETFD) == -1 && errno == EBADF) {
    error = "- reads the text from standard input, which is closed here; pipe a text into it";
    return false;
  }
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
  settings.kept_together = {"k1font16.fnt", "k2font16.fnt"};  // a pair made together
  if (!set_text_file(settings, options->viewer_argv[1], options->encoding, error))
    finish(2, program + ": " + error + "\n", k_status_bad_option);
  if (start != nullptr) *start = options->start;
  hold_closed_streams();
  for (std::size_t i = 1; i + 1 < options->viewer_argv.size(); ++i)
    g_viewer_arguments.emplace_back(options->viewer_argv[i]);
  return std::move(options->viewer_argv);
}

std::string text_file_problem(const std::string& program) {
  if (g_viewer_arguments.empty() || g_viewer_arguments[0] == "-") return {};
  const std::string& file = g_viewer_arguments[0];
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  int error = fd < 0 ? errno : 0;
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) error = EISDIR;
  if (fd >= 0) ::close(fd);
  if (error == 0) return {};
  return program + ": " + printable(file) + ": " + std::strerror(error) + "\n";
}

void explain_exit(const std::string& program) {
  line_end::end_open_lines();
  const std::string reason = exit_reason(program, g_viewer_arguments, pc::file_opens());
  if (reason.empty()) return;
  line_end::start_line(2);
  write_all(2, reason.data(), reason.size());
}

}  // namespace host_start
