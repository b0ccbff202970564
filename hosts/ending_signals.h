// The signals that end a process by their default action and come from outside it: a host
// catches each to give back what it took (the terminal's modes, a window), then ends by it.
#pragma once

#include <vector>

// SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF,
// SIGXCPU, SIGXFSZ, SIGTRAP, SIGSYS, SIGIO, SIGSTKFLT and SIGPWR where the system has them, and
// every real-time signal. The faults of the program's own code (SIGSEGV and the like) are not
// among them.
std::vector<int> ending_signals();
