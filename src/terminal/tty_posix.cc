#include "terminal/tty.h"

#include <errno.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "terminal/signal_restore.h"

namespace rilk {
namespace {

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
    has_saved_ = ::tcgetattr(STDIN_FILENO, &saved_) == 0;
    if (!has_saved_) return;
    struct termios raw = saved_;
    // No break to SIGINT, no parity marks, no 8th-bit strip, no CR/NL
    // translation on input (Return arrives as 13), no Ctrl-S/Ctrl-Q flow
    // control.
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP |
                                          INLCR | IGNCR | ICRNL | IXON);
    // No echo, no line buffering, no signals from Ctrl-C, Ctrl-Z and Ctrl-\,
    // no Ctrl-V literal-next.
    raw.c_lflag &=
        ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // Eight-bit characters, no parity.
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    // A read returns as soon as one byte is there, with no timer.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Output flags stay: OPOST keeps turning "\n" into CR LF.
    noteRawMode(&saved_);
    (void)::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }

  int leaveRawMode() override {
    if (!has_saved_) return 0;
    int err = 0;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &saved_) != 0) err = errno;
    noteRawMode(nullptr);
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

  unsigned long stopsGivenBack() override { return rilk::stopsGivenBack(); }

 private:
  struct termios saved_ = {};
  bool has_saved_ = false;
};

}  // namespace

std::unique_ptr<Tty> systemTty() {
  countWindowChangesOnce();
  return std::make_unique<PosixTty>();
}

}  // namespace rilk
