#include "terminal/tty.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "terminal/sequences.h"

namespace rilk {
namespace {

// The terminal given back on signals. While standard input is in raw mode
// or the cursor is hidden, SIGINT, SIGHUP, SIGTERM, SIGQUIT and SIGPIPE (a
// reader of standard output that has gone) put back the saved terminal mode
// at once, make one attempt at showing the cursor that cannot block, and end
// the process by the same signal with its default action; SIGTSTP from
// outside does the same and stops the process, and once it is continued
// stops_given_back has grown, so that the console takes the terminal again.
// SIGTTIN and SIGTTOU, which stop a job that touches the terminal from the
// background (rilk &), give back the cursor the same way.
// The handlers use only async-signal-safe calls and never wait for the
// terminal. They are installed the first time either state begins, and only
// over signals whose disposition is the default, so a run that never touches
// the terminal never installs them and an ignored signal stays ignored.

constexpr int kRestoringSignals[] = {SIGINT,  SIGHUP,  SIGTERM, SIGQUIT,
                                     SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU};

// Read by the handler. saved_mode is complete before raw_mode is set.
struct termios saved_mode;
volatile sig_atomic_t raw_mode = 0;
volatile sig_atomic_t cursor_hidden = 0;
volatile sig_atomic_t stops_given_back = 0;
bool restoring_installed = false;
struct sigaction restoring;  // the handlers' own action, as installed

// One attempt that cannot block: a terminal that takes no output now (a
// stalled connection, a paused screen) must not keep the process alive, so
// what it will not take at once is dropped.
void showCursorNow() {
  const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
  if (flags < 0) return;
  const bool blocking = (flags & O_NONBLOCK) == 0;
  if (blocking) (void)::fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
  // What did not go out is dropped: there is no second attempt.
  const ssize_t written = ::write(STDOUT_FILENO, seq::kShowCursor.data(),
                                  seq::kShowCursor.size());
  (void)written;
  // The flag belongs to the open file, which others share.
  if (blocking) (void)::fcntl(STDOUT_FILENO, F_SETFL, flags);
}

// Whether there was anything to give back.
bool giveTerminalBack(bool with_mode) {
  if (!raw_mode && !cursor_hidden) return false;
  if (with_mode && raw_mode) {
    (void)::tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  }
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
  // SIGTTIN and SIGTTOU stop a process in the background, which has not
  // changed the mode: the shell's mode stands, and only the cursor is
  // given back.
  const bool gave_back = giveTerminalBack(sig != SIGTTIN && sig != SIGTTOU);
  takeDefaultAction(sig);
  // Only the stop signal comes back here, once the process is continued.
  (void)::sigaction(sig, &restoring, nullptr);
  if (gave_back) stops_given_back = stops_given_back + 1;
  errno = saved_errno;
}

void installOnce() {
  if (restoring_installed) return;
  restoring_installed = true;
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

void recordCursorHidden(bool hidden) {
  if (hidden) installOnce();
  cursor_hidden = hidden ? 1 : 0;
}

// The mode to put back, copied, right before standard input enters raw
// mode; nullptr once it has left it.
void recordRawMode(const struct termios* saved) {
  raw_mode = 0;
  if (saved == nullptr) return;
  installOnce();
  saved_mode = *saved;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  raw_mode = 1;
}

volatile sig_atomic_t window_changes = 0;

void countWindowChange(int) { window_changes = window_changes + 1; }

void countWindowChangesOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction act = {};
  act.sa_handler = countWindowChange;
  sigemptyset(&act.sa_mask);
  act.sa_flags = SA_RESTART;  // a blocking read goes on through a resize
  (void)::sigaction(SIGWINCH, &act, nullptr);
}

struct termios rawFrom(const struct termios& saved) {
  struct termios raw = saved;
  // No break to SIGINT, no parity marks, no 8th-bit strip, no CR/NL
  // translation on input (Return arrives as 13), no Ctrl-S/Ctrl-Q flow
  // control.
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP |
                                        INLCR | IGNCR | ICRNL | IXON);
  // No echo, no line buffering, no signals from Ctrl-C, Ctrl-Z and Ctrl-\,
  // no Ctrl-V literal-next.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // Eight-bit characters, no parity.
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // A read returns as soon as one byte is there, with no timer.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Output flags stay: OPOST keeps turning "\n" into CR LF.
  return raw;
}

// tcsetattr on standard input, again after a stop that interrupted it: a
// job stopped for changing the mode from the background changes it once it
// is continued in the foreground.
int setMode(const struct termios& mode) {
  int rc;
  do {
    rc = ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

bool sameMode(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

class PosixTty final : public Tty {
 public:
  bool isTerminal(int fd) override {
    struct termios t;
    return ::tcgetattr(fd, &t) == 0;
  }

  int columns(int fd) override {
    struct winsize ws;
    if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) return -1;
    return ws.ws_col;
  }

  unsigned long windowChanges() override {
    return static_cast<unsigned long>(window_changes);
  }

  void enterRawMode() override {
    struct termios now;
    has_saved_ = ::tcgetattr(STDIN_FILENO, &now) == 0;
    if (!has_saved_) {
      in_raw_ = false;
      return;
    }
    // Entered again while its own raw mode still stands (a stop from
    // outside came in the middle of entering it): the mode to put back stays
    // the one from before.
    if (!in_raw_ || !sameMode(now, raw_)) saved_ = now;
    raw_ = rawFrom(saved_);
    recordRawMode(&saved_);
    (void)setMode(raw_);
    in_raw_ = true;
  }

  int leaveRawMode() override {
    if (!has_saved_) return 0;
    int err = 0;
    if (setMode(saved_) != 0) err = errno;
    recordRawMode(nullptr);
    in_raw_ = false;
    return err;
  }

  long readInput(char* buf, size_t size, int* err) override {
    ssize_t n = ::read(STDIN_FILENO, buf, size);
    if (n < 0) *err = errno;
    return static_cast<long>(n);
  }

  WriteOutcome writeOutput(std::string_view bytes) override {
    return writeAll(STDOUT_FILENO, bytes);
  }

  void stopJob() override {
    // The whole job stops, as it would for Ctrl-Z with signals on. A
    // single-threaded process is stopped before kill returns; in an
    // orphaned process group the stop is discarded and kill returns at
    // once. Either way there is nothing to wait for.
    (void)::kill(0, SIGTSTP);
  }

  unsigned long stopsGivenBack() override {
    return static_cast<unsigned long>(stops_given_back);
  }

  void noteCursorHidden(bool hidden) override {
    recordCursorHidden(hidden);
  }

 private:
  struct termios saved_ = {};
  bool has_saved_ = false;
  struct termios raw_ = {};  // the mode last set, while in_raw_
  bool in_raw_ = false;
};

}  // namespace

std::unique_ptr<Tty> systemTty() {
  countWindowChangesOnce();
  return std::make_unique<PosixTty>();
}

}  // namespace rilk
