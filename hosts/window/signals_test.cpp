// A signal that ends volmi-window at once ends it by that signal, as the shell and any parent
// see it: from inside the handler as well as from the host's own path.
#include "hosts/window/signals.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

}  // namespace
