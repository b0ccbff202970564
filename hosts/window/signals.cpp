#include "hosts/window/signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "hosts/ending_signals.h"

namespace window::signals {
namespace {

volatile sig_atomic_t g_pending = 0;
volatile sig_atomic_t g_holding = 0;
volatile sig_atomic_t g_held_before_connecting = 0;
char g_timeout_message[512];
std::size_t g_timeout_length = 0;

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

void set_action(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int s : ending_signals()) sigaddset(&action.sa_mask, s);
  // Calls under way go on; the host's waits for events time out often enough to see the signal.
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

// The alarm of begin_connecting; an alarm sent by someone else ends volmi-window as any signal.
void on_connect_alarm(int signal, siginfo_t* info, void*) {
  if (info != nullptr && (info->si_code == SI_USER || info->si_code == SI_QUEUE)) end_now(signal);
  std::size_t done = 0;
  while (done < g_timeout_length) {
    const ssize_t n = ::write(2, g_timeout_message + done, g_timeout_length - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::_exit(1);
}

}  // namespace

void install() {
  for (int s : ending_signals()) set_action(s, on_signal);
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

void begin_connecting(int seconds, const std::string& message) {
  g_timeout_length = std::min(message.size(), sizeof g_timeout_message - 1);
  std::memcpy(g_timeout_message, message.data(), g_timeout_length);
  g_held_before_connecting = g_holding;
  g_holding = 0;
  struct sigaction action {};
  action.sa_sigaction = on_connect_alarm;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigaction(SIGALRM, &action, nullptr);
  ::alarm(static_cast<unsigned>(seconds));
}

void end_connecting() {
  ::alarm(0);
  set_action(SIGALRM, on_signal);
  g_holding = g_held_before_connecting;
}

}  // namespace window::signals
