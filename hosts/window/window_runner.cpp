/*
 * Starts the window program as a child process with chosen arguments, environment and directory,
 * and collects its two output streams and its exit status. One loop both drains the pipes and
 * watches the clock, so a child that hangs is killed at the limit and the caller still gets what
 * it had written. A PPM reader then turns image files into pixels that can be looked up by
 * position.
 */
#include "hosts/window/window_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace window_testing {
namespace {

std::string window_binary() {
  const char* bin = std::getenv("VOLMI_BIN");
  // Absolute: the run starts in the test's directory.
  return std::filesystem::absolute(std::string(bin ? bin : "build") + "/hosts/window/volmi-window");
}

// The inherited environment with `set` laid over it.
std::vector<std::string> environment(const std::vector<std::pair<std::string, std::string>>& set) {
  // An inherited entry is dropped when its whole name is in `set`: DISPLAY there leaves
  // WAYLAND_DISPLAY alone. The values of `set` follow at the end.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [n, v] : set) replaced = replaced || n == name;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [n, v] : set) env.push_back(n + "=" + v);
  return env;
}

}  // namespace

WindowRun run_window(const std::vector<std::string>& args, const RunOptions& options) {
  std::vector<std::string> all{window_binary()};
  all.insert(all.end(), args.begin(), args.end());
  // These pointers go into the strings of `all`, and those of `envp` into `env`, so neither vector
  // may change before the spawn. Both arrays need the closing null.
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = environment(options.env);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) throw std::runtime_error("cannot start " + all[0]);

  WindowRun run;
  const auto deadline = std::chrono::steady_clock::now() + options.limit;
  bool signal_sent = false;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  // Counts the pipes not yet at end of file. That end can come because the parent has closed its
  // own copies of the write ends; with them open the reads would never return 0.
  int open_fds = 2;
  while (open_fds > 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      run.timed_out = true;
      ::kill(pid, SIGKILL);
      break;
    }
    if (options.signal_when && !signal_sent && std::filesystem::exists(*options.signal_when)) {
      ::kill(pid, options.signal);
      signal_sent = true;
    }
    // The short timeout brings the loop back to the deadline and the signal file even while the
    // child writes nothing.
    if (::poll(fds, 2, 20) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        ::close(fds[i].fd);
        // poll skips a negative descriptor, so a finished pipe stays in the array without waking
        // it.
        fds[i].fd = -1;
        --open_fds;
      } else {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.signalled = WIFSIGNALED(status);
  // As in a shell, death by a signal becomes 128 plus its number: SIGKILL, 9, gives 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::uint32_t RgbImage::at(int x, int y) const {
  // Three bytes a pixel, row by row: in an image 4 wide, x 1 and y 2 start at byte (2 * 4 + 1) * 3
  // = 27. Bytes 12 34 56 (hex) give 0x123456.
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)) *
                        3;
  return std::uint32_t(rgb[i]) << 16 | std::uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
}

// Takes binary PPM with 8-bit samples; another format, or fewer pixel bytes than the header
// promises, gives nullopt.
std::optional<RgbImage> read_ppm(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int max = 0;
  RgbImage image;
  if (!(in >> magic >> image.width >> image.height >> max) || magic != "P6" || max != 255)
    return std::nullopt;
  in.get();  // the one whitespace byte before the pixels
  image.rgb.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) *
                   3);
  if (!in.read(reinterpret_cast<char*>(image.rgb.data()),
               static_cast<std::streamsize>(image.rgb.size())))
    return std::nullopt;
  return image;
}

}  // namespace window_testing
