// A signal that ends volmi-window at once ends it by that signal, as the shell and any parent
// see it: from inside the handler as well as from the host's own path.
#include "hosts/window/signals.h"

#include <signal.h>
#include <sys/wait.h>

#include <unistd.h>
#include <algorithm>

#include <gtest/gtest.h>

#include "hosts/ending_signals.h"

namespace {

TEST(WindowSignals, EndTheProcessByTheSignal) {
  const struct {
    const char* name;
    bool holding;
    int second;  // raised while the first waits to be acted on; 0 for none
  } cases[] = {
      {"no window held: the handler ends it", false, 0},
      {"a second signal before the first was acted on", true, SIGINT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      window::signals::install();
      window::signals::set_holding(c.holding);
      ::raise(SIGTERM);
      if (c.second != 0) ::raise(c.second);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.second != 0 ? c.second : SIGTERM);
  }
}

// Each is caught (a second one ends the process from the handler), and none is left to its
// default action, which would leave the window to the system.
TEST(WindowSignals, EverySignalThatEndsAProcessIsCaught) {
  const std::vector<int> signals = ending_signals();
  for (const int s : {SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGIO, SIGPWR, SIGRTMIN, SIGRTMAX})
    EXPECT_NE(std::find(signals.begin(), signals.end(), s), signals.end()) << s;
  for (const int s : signals) {
    SCOPED_TRACE(s);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      window::signals::install();
      window::signals::set_holding(true);
      ::raise(s);
      // Held: recorded, not acted on yet.
      if (window::signals::pending() != s) ::_exit(3);
      window::signals::end_by(window::signals::pending());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), s);
  }
}

}  // namespace
