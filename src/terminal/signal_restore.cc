#include "terminal/signal_restore.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>

#include "terminal/sequences.h"

namespace rilk {
namespace {

constexpr int kFatalSignals[] = {SIGINT, SIGHUP, SIGTERM, SIGQUIT};

// Read by the handler. saved_mode is complete before raw_mode is set.
struct termios saved_mode;
volatile sig_atomic_t raw_mode = 0;
volatile sig_atomic_t cursor_hidden = 0;
bool installed = false;

void restoreAndEnd(int sig) {
  if (raw_mode) (void)::tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  if (raw_mode || cursor_hidden) {
    // Plain write(2) calls only: this runs in a signal handler.
    const char* p = seq::kShowCursor.data();
    size_t left = seq::kShowCursor.size();
    while (left > 0) {
      ssize_t n = ::write(STDOUT_FILENO, p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  (void)::sigaction(sig, &dfl, nullptr);
  // The signal is blocked while its handler runs: raised now, it is taken
  // with its default action as soon as it is unblocked.
  (void)::raise(sig);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  (void)::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void installOnce() {
  if (installed) return;
  installed = true;
  struct sigaction act = {};
  act.sa_handler = restoreAndEnd;
  sigemptyset(&act.sa_mask);
  for (int sig : kFatalSignals) sigaddset(&act.sa_mask, sig);
  for (int sig : kFatalSignals) {
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    // An ignored signal (nohup) or someone else's handler is left alone.
    if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
    (void)::sigaction(sig, &act, nullptr);
  }
}

}  // namespace

void noteCursorHidden(bool hidden) {
  if (hidden) installOnce();
  cursor_hidden = hidden ? 1 : 0;
}

void noteRawMode(const struct termios* saved) {
  raw_mode = 0;
  if (saved == nullptr) return;
  installOnce();
  saved_mode = *saved;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  raw_mode = 1;
}

}  // namespace rilk
