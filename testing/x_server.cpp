#include "testing/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace testing_support {

XServer::XServer(const std::string& geometry) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    // Xvfb writes the display number it took to the descriptor once it takes clients.
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    std::vector<const char*> argv{"Xvfb",           "-displayfd", fd.c_str(), "-screen", "0",
                                  geometry.c_str(), "-nolisten",  "tcp",      nullptr};
    ::execvp(argv[0], const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  ::close(fds[1]);
  char number[16] = {};
  pollfd p{fds[0], POLLIN, 0};
  if (pid_ > 0 && ::poll(&p, 1, 10000) == 1 && ::read(fds[0], number, sizeof number - 1) > 0) {
    number[std::strcspn(number, "\n")] = '\0';
    display_.push_back(':');
    display_ += number;
  }
  ::close(fds[0]);
}

XServer::~XServer() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

}  // namespace testing_support
