/*
 * Starts a child program with its standard input on /dev/null and its two output streams on pipes,
 * then collects both until they close or the time is up. The argument and environment strings are
 * copied first, because the spawn call wants arrays of mutable pointers. One poll loop serves both
 * pipes, the deadline and the optional signal; after it the child is reaped and its wait status
 * becomes the result.
 */
#include "testing/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace testing_support {
namespace {

// The inherited environment with `set` laid over it.
std::vector<std::string> environment(const std::vector<std::pair<std::string, std::string>>& set) {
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

// The pointers lead into `strings`, which must outlive the result and stay unchanged meanwhile;
// the null entry ends the array.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (auto& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

// Made absolute so that the path still holds after the child has changed to `options.cwd`.
std::string program_path(const std::string& relative) {
  const char* bin = std::getenv("VOLMI_BIN");
  return std::filesystem::absolute(std::filesystem::path(bin ? bin : "build") / relative);
}

ProcessResult run_process(const std::vector<std::string>& args, const ProcessOptions& options) {
  std::vector<std::string> all = args;
  std::vector<std::string> env = environment(options.env);
  std::vector<char*> argv = pointers(all), envp = pointers(env);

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
  // Closing the parent's write ends next matters: while they stayed open, the reads below would
  // never see end of file.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(out[0]);
    ::close(err[0]);
    throw std::runtime_error("cannot start " + all[0]);
  }

  ProcessResult result;
  const auto deadline = std::chrono::steady_clock::now() + options.limit;
  bool signal_sent = false;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_fds = 2;
  while (open_fds > 0) {
    if (std::chrono::steady_clock::now() >= deadline) {  // a hang fails the test, not the run
      result.timed_out = true;
      ::kill(pid, SIGKILL);
      break;
    }
    if (options.signal_when && !signal_sent && std::filesystem::exists(*options.signal_when)) {
      ::kill(pid, options.signal);
      signal_sent = true;
    }
    // Wakes at least every 20 ms, so the deadline and the signal file are checked even while the
    // child is silent.
    if (::poll(fds, 2, 20) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP counts as well, so that a closed pipe reaches the read that returns 0 and retires
      // it.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        ::close(fds[i].fd);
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
  result.signalled = WIFSIGNALED(status);
  // A child killed by SIGKILL at the deadline gives 128 + 9 = 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace testing_support
