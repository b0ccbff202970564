#include "testing/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace testing_support {

XServer::XServer(const std::string& geometry) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    // Xvfb writes the display number it took to the descriptor once it takes clients.
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::fcntl(fds[1], F_SETFD, 0);  // the one descriptor Xvfb keeps
    const std::string fd = std::to_string(fds[1]);
    std::vector<const char*> argv{"Xvfb",           "-displayfd", fd.c_str(), "-screen", "0",
                                  geometry.c_str(), "-nolisten",  "tcp",      nullptr};
    ::execvp(argv[0], const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  ::close(fds[1]);
  // Xvfb writes the number, then a line feed, and ends if it cannot: read up to the line feed.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (pid_ > 0 && number.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    char bytes[16];
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) break;
    const ssize_t n = ::read(fds[0], bytes, sizeof bytes);
    if (n <= 0) break;
    number.append(bytes, static_cast<std::size_t>(n));
  }
  if (const std::size_t end = number.find('\n'); end != std::string::npos && end > 0) {
    display_.push_back(':');
    display_.append(number, 0, end);
  }
  ::close(fds[0]);
}

bool XServer::running() const {
  return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0;
}

XServer::~XServer() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

}  // namespace testing_support
