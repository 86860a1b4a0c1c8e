#include "terminal/signal_restore.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>

#include "terminal/sequences.h"

namespace rilk {
namespace {

constexpr int kRestoringSignals[] = {SIGINT,  SIGHUP,  SIGTERM,
                                     SIGQUIT, SIGPIPE, SIGTSTP};

// Read by the handler. saved_mode is complete before raw_mode is set.
struct termios saved_mode;
volatile sig_atomic_t raw_mode = 0;
volatile sig_atomic_t cursor_hidden = 0;
volatile sig_atomic_t stops_given_back = 0;
bool installed = false;
struct sigaction restoring;  // the handlers' own action, as installed

// One attempt that cannot block: a terminal that takes no output now (a
// stalled connection, a paused screen) must not keep the process alive, so
// what it will not take at once is dropped.
void showCursorNow() {
  const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
  if (flags < 0) return;
  const bool blocking = (flags & O_NONBLOCK) == 0;
  if (blocking) (void)::fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
  (void)::write(STDOUT_FILENO, seq::kShowCursor.data(),
                seq::kShowCursor.size());
  // The flag belongs to the open file, which others share.
  if (blocking) (void)::fcntl(STDOUT_FILENO, F_SETFL, flags);
}

// Whether there was anything to give back.
bool giveTerminalBack() {
  if (!raw_mode && !cursor_hidden) return false;
  if (raw_mode) (void)::tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  showCursorNow();
  return true;
}

// Takes the signal's default action: ends or stops the process. A stopped
// process goes on from here when it is continued.
void takeDefaultAction(int sig) {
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

void restoreAndAct(int sig) {
  const int saved_errno = errno;
  const bool gave_back = giveTerminalBack();
  takeDefaultAction(sig);
  // Only the stop signal comes back here, once the process is continued.
  (void)::sigaction(sig, &restoring, nullptr);
  if (gave_back) stops_given_back = stops_given_back + 1;
  errno = saved_errno;
}

void installOnce() {
  if (installed) return;
  installed = true;
  restoring.sa_handler = restoreAndAct;
  sigemptyset(&restoring.sa_mask);
  for (int sig : kRestoringSignals) sigaddset(&restoring.sa_mask, sig);
  // No SA_RESTART: a read of the keys returns after a stop, so that the
  // console notices the continuation.
  restoring.sa_flags = 0;
  for (int sig : kRestoringSignals) {
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    // An ignored signal (nohup) or someone else's handler is left alone.
    if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
    (void)::sigaction(sig, &restoring, nullptr);
  }
}

}  // namespace

void noteCursorHidden(bool hidden) {
  if (hidden) installOnce();
  cursor_hidden = hidden ? 1 : 0;
}

unsigned long stopsGivenBack() {
  return static_cast<unsigned long>(stops_given_back);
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
