/*
 * Collects the numbers in one pass: a fixed core, then the signals that only some systems define,
 * then the real-time range.
 */
#include "hosts/ending_signals.h"

#include <signal.h>

std::vector<int> ending_signals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1,
                              SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGTRAP, SIGSYS};
#ifdef SIGIO
  signals.push_back(SIGIO);  // SIGPOLL is the same signal
#endif
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
  // The C library may compute both bounds at run time, so the range is walked here, SIGRTMAX
  // included.
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) signals.push_back(s);
  return signals;
}
