// Tty is the console's whole contact with the system: the terminal checks,
// the window size, raw mode on standard input, reading standard input,
// writing standard output, the window-size signal, the stop signal, and the
// signal handlers that give the terminal back when the process is ended or
// stopped from outside.
// systemTty() gives the one real implementation (tty_posix.cc); a test
// wraps it to record every write. A Tty belongs to one console and is used
// from the console's thread.
#ifndef RILK_TERMINAL_TTY_H_
#define RILK_TERMINAL_TTY_H_

#include <cstddef>
#include <memory>
#include <string_view>

#include "io.h"

namespace rilk {

class Tty {
 public:
  virtual ~Tty() = default;

  // Whether the terminal-attributes query succeeds on `fd`.
  virtual bool isTerminal(int fd) = 0;
  // The column count of the window on `fd`, or -1 when the window-size
  // query fails.
  virtual int columns(int fd) = 0;
  // How many window-size signals the process has had; a change means the
  // width is to be asked again.
  virtual unsigned long windowChanges() = 0;

  // Saves the attributes of standard input and puts it into raw mode. When
  // they cannot be read nothing is saved and the mode stays as it is.
  virtual void enterRawMode() = 0;
  // Puts back the saved attributes, if any: 0, or the errno of the set.
  virtual int leaveRawMode() = 0;

  // One blocking read of standard input: the byte count, 0 at the end of
  // the input, or -1 with the errno in *err.
  virtual long readInput(char* buf, size_t size, int* err) = 0;
  // All of `bytes` to standard output, retried on EINTR and short writes.
  virtual WriteOutcome writeOutput(std::string_view bytes) = 0;

  // Stops the process's job with SIGTSTP; returns once it runs again, or at
  // once when the stop is discarded.
  virtual void stopJob() = 0;
  // How many stops from outside (SIGTSTP, SIGTTIN, SIGTTOU) have given the
  // terminal back; a change means the process has been continued since and
  // takes the terminal again.
  virtual unsigned long stopsGivenBack() = 0;
  // Records whether the cursor is hidden, for the signals that give the
  // terminal back: call with true right before the hide sequence is written
  // and with false right after the show sequence, so that a hidden cursor is
  // known at every moment it may be hidden. Raw mode is recorded by
  // enterRawMode and leaveRawMode themselves.
  virtual void noteCursorHidden(bool hidden) = 0;
};

// The terminal of this process. From the first call on, the process counts
// its window-size signals.
std::unique_ptr<Tty> systemTty();

}  // namespace rilk

#endif  // RILK_TERMINAL_TTY_H_
