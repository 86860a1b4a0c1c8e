// Where the console sits among the layers, and the path of one key through
// it: docs/architecture.md.
//
// Console is the picker's only contact with the terminal. For the time of
// each read() it puts standard input into raw mode, decodes key bytes, applies
// its own action for each key to a one-line edit line and calls the key
// callback once per key; all output goes through write(), which keeps the
// edit line out of the way while a read is in progress.
//
// A console is used from one thread. read() itself reads standard input,
// decodes and processes the keys and calls the key callback, on the thread
// that called it, until a key ends the read; the callback may call write()
// and width(), but not read() or close().
#ifndef RILK_TERMINAL_CONSOLE_H_
#define RILK_TERMINAL_CONSOLE_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "error.h"
#include "terminal/edit_line.h"
#include "terminal/keys.h"
#include "terminal/sequences.h"  // the vocabulary of write()

namespace rilk {

class Tty;

struct KeyReply {
  EditLine line;   // replacement edit line
  int cursor = 0;  // replacement cursor
  bool apply = false;
};

using KeyCallback =
    std::function<KeyReply(const EditLine& line, int cursor, KeyCode code)>;

struct ReadResult {
  std::string text;  // the edit line in UTF-8
  Error error;       // consoleInterrupt(), consoleEof() or none
};

struct WriteResult {
  size_t count = 0;
  Error error;
};

// The two fixed errors that end a read: "Interrupt" (ErrorKind::kInterrupt)
// and "EOF" (ErrorKind::kEndOfInput).
const Error& consoleInterrupt();
const Error& consoleEof();

class Console {
 public:
  // Queries the screen width and whether the terminal is interactive. Never
  // fails, changes no terminal setting and writes nothing.
  static std::unique_ptr<Console> open();
  // The same on a given terminal, which the console takes ownership of.
  static std::unique_ptr<Console> open(std::unique_ptr<Tty> tty);
  virtual ~Console() = default;

  // The callback gets every key after the console's own action, and code 0
  // (key::kNone) at the start of each read and when the process has been
  // continued after a stop from outside, so that it draws its screen anew.
  virtual void setKeyCallback(KeyCallback callback) = 0;
  // Blocks until Enter or Line feed (the line, no error), Interrupt (the
  // line, consoleInterrupt()) or end of input (empty, consoleEof()).
  virtual ReadResult read() = 0;
  // Writes all of `bytes` to standard output in one write; wrapped around the
  // edit line while a read is in progress.
  virtual WriteResult write(std::string_view bytes) = 0;
  // Hide or show the terminal cursor, each in one write, and keep the state
  // for the suspension and for the signals that give the terminal back.
  virtual void hideCursor() = 0;
  virtual void showCursor() = 0;
  // The screen width that governs the erase sequence: columns, 0, or -1
  // when neither standard output nor standard error is a terminal.
  virtual int width() = 0;
  // Stops decoding and restores the terminal; a second call does nothing.
  virtual Error close() = 0;
};

}  // namespace rilk

#endif  // RILK_TERMINAL_CONSOLE_H_
