#include "hosts/window/signals.h"

#include <signal.h>
#include <unistd.h>

namespace window::signals {
namespace {

constexpr int k_signals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_pending = 0;
volatile sig_atomic_t g_holding = 0;

// Async-signal-safe: signal(), raise() and _exit() only.
[[noreturn]] void end_now(int signal) {
  ::signal(signal, SIG_DFL);
  // Inside the handler the signal is blocked: unblocked, the raise ends the process by it.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

void on_signal(int signal) {
  if (g_holding == 0 || g_pending != 0) end_now(signal);
  g_pending = signal;
}

}  // namespace

void install() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int s : k_signals) sigaddset(&action.sa_mask, s);
  // Calls under way go on; the host's waits for events time out often enough to see the signal.
  action.sa_flags = SA_RESTART;
  for (int s : k_signals) sigaction(s, &action, nullptr);
}

void set_holding(bool holding) {
  g_holding = holding ? 1 : 0;
}

int pending() {
  return g_pending;
}

void end_by(int signal) {
  end_now(signal);
}

}  // namespace window::signals
