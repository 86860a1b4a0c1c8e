#include "terminal/console.h"

#include <errno.h>

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

#include "terminal/edit_line.h"
#include "terminal/sequences.h"
#include "terminal/tty.h"
#include "terminal/width.h"
#include "utf8.h"

namespace rilk {
namespace {

constexpr int kStdin = 0;
constexpr int kStdout = 1;
constexpr int kStderr = 2;
constexpr size_t kReadSize = 4096;

std::string toUtf8(std::span<const KeyCode> text) {
  std::string out;
  // Negative codes wrap to values above U+10FFFF and come out as U+FFFD.
  for (KeyCode code : text) appendUtf8(out, static_cast<char32_t>(code));
  return out;
}

// After any other key the history search is left.
bool keepsSearch(KeyCode code) {
  return isCharacterKey(code) || code == key::kBackspace ||
         code == key::kDelete || code == key::kSearchBackward ||
         code == key::kSearchForward;
}

// Leaves raw mode on every way out of a read.
class RawModeScope {
 public:
  explicit RawModeScope(Tty& tty) : tty_(tty) { tty_.enterRawMode(); }
  ~RawModeScope() { (void)tty_.leaveRawMode(); }
  RawModeScope(const RawModeScope&) = delete;
  RawModeScope& operator=(const RawModeScope&) = delete;

 private:
  Tty& tty_;
};

class TerminalConsole final : public Console {
 public:
  explicit TerminalConsole(std::unique_ptr<Tty> tty) : tty_(std::move(tty)) {
    interactive_ = tty_->isTerminal(kStdin) &&
                   (tty_->isTerminal(kStdout) || tty_->isTerminal(kStderr));
    width_seen_ = tty_->windowChanges();
    width_ = queryWidth();
    stops_seen_ = tty_->stopsGivenBack();
  }
  ~TerminalConsole() override { (void)close(); }

  void setKeyCallback(KeyCallback callback) override {
    callback_ = std::move(callback);
  }
  ReadResult read() override;
  WriteResult write(std::string_view bytes) override;
  int width() override;
  void hideCursor() override;
  void showCursor() override;
  Error close() override;

 private:
  struct Search {
    bool on = false;
    bool backward = true;
    bool failing = false;
    EditLine text;
    EditLine line_before;  // the edit line when the search began
  };

  int queryWidth();
  bool continuedAfterStop();
  void takeTerminalBack();
  void processKey(KeyCode code);
  void callBack(KeyCode code);
  // The one way a read ends: the result is left for read(), and writes
  // from here on go out unwrapped.
  void endRead(std::string text, Error error);

  // The console's own action for each key.
  void ownAction(KeyCode code);
  void backspaceKey();
  void enterKey();
  void interruptKey();
  void endOfInputKey();
  void searchKey(bool backward);
  void characterKey(KeyCode code);
  void suspend();

  // The line redraw: the erase sequence if the line is shown, the change,
  // then the line image.
  template <typename Change>
  void redraw(Change change);
  void redrawLine() {
    redraw([] {});
  }
  void redrawEdit(KeyCode code) {
    redraw([&] { (void)edit_.apply(code); });
  }
  void eraseLine();
  std::string eraseSequence();
  std::string lineImage();

  void writeSearchStatus();
  void searchAgain();
  void leaveSearch(bool put_back);

  // The console's own pieces: one write each, failures ignored.
  void putOwn(std::string_view bytes) { (void)tty_->writeOutput(bytes); }
  void bell() { putOwn(seq::kBell); }

  std::unique_ptr<Tty> tty_;
  KeyDecoder decoder_;
  std::string pending_;  // bytes read but not decoded yet
  KeyCallback callback_;

  LineEditor edit_;
  bool shown_ = true;  // the line's image may stand on the screen
  int width_ = -1;
  unsigned long width_seen_ = 0;  // window changes when width_ was asked
  bool interactive_ = false;
  bool reading_ = false;
  bool cursor_hidden_ = false;
  unsigned long stops_seen_ = 0;  // stops given back, as last looked at
  Search search_;
  bool suspended_ = false;
  bool closed_ = false;
  bool input_ended_ = false;  // end of input, or an input error
  bool finished_ = false;     // the end of input was handed to a read
  std::optional<ReadResult> result_;
};

int TerminalConsole::queryWidth() {
  int columns = tty_->columns(kStdout);
  if (columns < 0) columns = tty_->columns(kStderr);
  return columns;
}

int TerminalConsole::width() {
  // The window-size signal only counts; the width is asked again here,
  // before its next use.
  unsigned long changes = tty_->windowChanges();
  if (changes != width_seen_) {
    width_seen_ = changes;
    width_ = queryWidth();
  }
  return width_;
}

ReadResult TerminalConsole::read() {
  if (closed_ || finished_) return {"", consoleEof()};
  bool continued = continuedAfterStop();  // stopped between reads
  RawModeScope raw(*tty_);
  if (continuedAfterStop()) {
    // Stopped while entering raw mode (from the background, rilk &): the
    // mode did not take, or was given back.
    tty_->enterRawMode();
    continued = true;
  }
  if (continued && cursor_hidden_) hideCursor();
  if (callback_) (void)callback_(EditLine{}, 0, key::kNone);
  redrawLine();
  reading_ = true;
  result_.reset();

  const KeyDecoder::Deliver deliver = [this](KeyCode code) {
    if (continuedAfterStop()) takeTerminalBack();
    processKey(code);
    return !result_.has_value();
  };
  while (!result_) {
    if (continuedAfterStop()) takeTerminalBack();
    // Bytes after the key that ends the read stay in pending_ for the
    // next read.
    pending_.erase(0, decoder_.feed(pending_, deliver));
    if (result_) break;
    if (input_ended_) {
      processKey(key::kNone);  // no more keys will come
      continue;
    }
    char buf[kReadSize];
    int err = 0;
    long n = tty_->readInput(buf, sizeof buf, &err);
    if (n > 0) {
      pending_.append(buf, static_cast<size_t>(n));
    } else if (n < 0 && err == EINTR) {
      continue;
    } else {
      input_ended_ = true;
    }
  }
  ReadResult result = std::move(*result_);
  result_.reset();
  return result;
}

void TerminalConsole::processKey(KeyCode code) {
  if (code == key::kNone) {
    // A NUL byte, or no more keys will come: an empty line ends the read
    // for good, any other is handed over as with Enter.
    if (edit_.line().empty()) {
      eraseLine();
      endRead("", consoleEof());
      finished_ = true;
      return;
    }
    code = key::kEnter;
  }
  ownAction(code);
  callBack(code);
  if (search_.on && !keepsSearch(code)) {
    leaveSearch(/*put_back=*/false);
    redrawLine();
  }
}

void TerminalConsole::callBack(KeyCode code) {
  if (!callback_) return;
  // A copy, so that the callback may install another one.
  KeyCallback callback = callback_;
  KeyReply reply = callback(edit_.line(), edit_.cursor(), code);
  if (reply.apply) {
    redraw([&] { edit_.assign(std::move(reply.line), reply.cursor); });
  }
}

void TerminalConsole::endRead(std::string text, Error error) {
  result_ = ReadResult{std::move(text), std::move(error)};
  reading_ = false;
}

bool TerminalConsole::continuedAfterStop() {
  const unsigned long stops = tty_->stopsGivenBack();
  if (stops == stops_seen_) return false;
  stops_seen_ = stops;
  return true;
}

// A stop from outside gave the terminal back in the middle of a read: raw
// mode again, saving the mode the shell left, the cursor hidden again, and
// the frame drawn anew by the callback's call with no key.
void TerminalConsole::takeTerminalBack() {
  tty_->enterRawMode();
  if (cursor_hidden_) hideCursor();
  callBack(key::kNone);
}

void TerminalConsole::hideCursor() {
  // Noted first: a signal from here on shows the cursor again.
  cursor_hidden_ = true;
  tty_->noteCursorHidden(true);
  putOwn(seq::kHideCursor);
}

void TerminalConsole::showCursor() {
  putOwn(seq::kShowCursor);
  cursor_hidden_ = false;
  tty_->noteCursorHidden(false);
}

void TerminalConsole::ownAction(KeyCode code) {
  switch (code) {
    case key::kDeleteWord:
      if (!edit_.atEnd()) redrawEdit(code);  // at the end: nothing at all
      return;
    case key::kYank:
      if (!edit_.killed().empty()) redrawEdit(code);
      return;
    case key::kCancel:
      if (search_.on) {
        leaveSearch(/*put_back=*/true);
        redrawLine();
      }
      return;
    case key::kBackspace:
    case key::kDelete:
      backspaceKey();
      return;
    case key::kTab:
      if (width() == 0) {
        bell();
      } else {
        redrawEdit(code);
      }
      return;
    case key::kLineFeed:
    case key::kEnter:
      enterKey();
      return;
    case key::kInterrupt:
      interruptKey();
      return;
    case key::kEndOfInput:
      endOfInputKey();
      return;
    case key::kRedraw:
      putOwn(seq::kCursorHome);
      if (reading_) redrawLine();
      return;
    case key::kDown:
    case key::kUp:
      bell();  // there is no line history to move through
      return;
    case key::kSearchBackward:
    case key::kSearchForward:
      searchKey(code == key::kSearchBackward);
      return;
    case key::kSuspend:
      suspend();
      return;
    default:  // a Character, or a move or kill of the edit line
      if (isCharacterKey(code)) {
        characterKey(code);
      } else {
        redrawEdit(code);
      }
      return;
  }
}

void TerminalConsole::backspaceKey() {
  if (search_.on) {
    if (!search_.text.empty()) search_.text.pop_back();
    searchAgain();
  } else if (edit_.line().empty()) {
    bell();
  } else {
    redrawEdit(key::kBackspace);
  }
}

void TerminalConsole::enterKey() {
  if (search_.on) leaveSearch(/*put_back=*/false);
  redrawEdit(key::kEnd);
  eraseLine();
  endRead(toUtf8(edit_.take()), Error());
}

void TerminalConsole::interruptKey() {
  if (search_.on) {
    leaveSearch(/*put_back=*/true);  // the read goes on
    return;
  }
  redrawEdit(key::kEnd);
  redrawLine();
  endRead(toUtf8(edit_.take()), consoleInterrupt());
}

void TerminalConsole::endOfInputKey() {
  if (edit_.line().empty() && !search_.on) {
    endRead("", consoleEof());
    eraseLine();
    return;
  }
  // The read goes on, with the code point at the cursor removed.
  const bool at_code_point = !edit_.atEnd();
  redrawEdit(key::kEndOfInput);
  if (!at_code_point) bell();
}

void TerminalConsole::searchKey(bool backward) {
  if (width() == 0) {
    bell();
  } else if (!search_.on) {
    search_.on = true;
    search_.backward = backward;
    search_.failing = false;
    search_.text.clear();
    search_.line_before = edit_.line();
    writeSearchStatus();
  } else {
    search_.backward = backward;
    searchAgain();
  }
}

void TerminalConsole::characterKey(KeyCode code) {
  if (search_.on) {
    search_.text.push_back(code);
    searchAgain();
  } else {
    redrawEdit(code);
  }
}

void TerminalConsole::suspend() {
  eraseLine();
  if (!suspended_) {
    suspended_ = true;
    // The shell gets the cursor while the job is stopped.
    const bool hidden = cursor_hidden_;
    if (hidden) showCursor();
    (void)tty_->leaveRawMode();
    tty_->stopJob();
    tty_->enterRawMode();  // saves the mode in force after the stop
    if (hidden) hideCursor();
    suspended_ = false;
  }
  if (reading_) redrawLine();
}

template <typename Change>
void TerminalConsole::redraw(Change change) {
  if (!interactive_) {
    change();
    return;
  }
  if (shown_) {
    putOwn(eraseSequence());
    shown_ = false;
  }
  change();
  putOwn(lineImage());
  shown_ = true;
}

void TerminalConsole::eraseLine() {
  if (!interactive_ || !shown_) return;
  putOwn(eraseSequence());
  shown_ = false;
}

std::string TerminalConsole::eraseSequence() {
  const int w = width();
  std::string out;
  if (w != 0) {
    out.append(seq::kEraseBelow);
    const int up = textRows(edit_.beforeCursor(), w).count - 1;
    for (int i = 0; i < up; ++i) {
      out.append(seq::kEraseRow)
          .append(seq::kCarriageReturn)
          .append(seq::kCursorUp);
    }
    out.append(seq::kEraseRow).append(seq::kCarriageReturn);
  } else {
    for (int i = 0; i < edit_.length(); ++i) {
      out.append(seq::kCarriageReturn).append(seq::kBackspace);
    }
    out.append(seq::kEraseBelow);
  }
  return out;
}

std::string TerminalConsole::lineImage() {
  std::string out;
  for (KeyCode code : edit_.line()) {
    if (code == key::kTab) {
      out.append("    ");
    } else {
      appendUtf8(out, static_cast<char32_t>(code));
    }
  }
  // The space-backspace pair leaves the cursor on the new, empty row.
  if (textRows(edit_.line(), width()).last_empty) {
    out.append(" ").append(seq::kBackspace);
  }
  return out;
}

void TerminalConsole::writeSearchStatus() {
  const int w = width();
  int down = 0;     // rows from the cursor's row to the one below the line
  int columns = 0;  // the cursor's column within its row
  if (!edit_.line().empty() && w > 0) {
    const int rows_total = (displayWidth(edit_.line()) + w - 1) / w;
    down = std::max(rows_total - textRows(edit_.beforeCursor(), w).count + 1,
                    0);
    columns = displayWidth(edit_.beforeCursor()) % w;
  }
  std::string out;
  for (int i = 0; i < down; ++i) out.append(seq::kLineFeed);
  out.append(seq::kEraseBelow);
  if (search_.failing) out.append("failing ");
  out.append(search_.backward ? "bck" : "fwd");
  out.append("-i-search: ");
  out.append(toUtf8(search_.text));
  out.append(seq::kUnderline).append(" ").append(seq::kPlain);
  out.append(seq::kCarriageReturn);
  if (down > 0) seq::appendCursorUp(out, down);
  if (columns > 0) seq::appendCursorForward(out, columns);
  putOwn(out);
}

void TerminalConsole::searchAgain() {
  // There is no line history: only the empty text is found.
  search_.failing = !search_.text.empty();
  writeSearchStatus();
}

void TerminalConsole::leaveSearch(bool put_back) {
  search_.on = false;
  if (!put_back) return;
  redraw([&] {
    const int end = static_cast<int>(search_.line_before.size());
    edit_.assign(search_.line_before, end);
  });
}

WriteResult TerminalConsole::write(std::string_view bytes) {
  WriteOutcome outcome;
  if (!reading_) {
    outcome = tty_->writeOutput(bytes);
  } else {
    if (interactive_ && shown_) {
      putOwn(eraseSequence());
      shown_ = false;
    }
    outcome = tty_->writeOutput(bytes);
    if (interactive_) {
      putOwn(lineImage());
      shown_ = true;
    }
    if (search_.on) writeSearchStatus();
  }
  WriteResult result{outcome.count, Error()};
  if (outcome.err != 0) {
    result.error = fileError("write", "standard output", outcome.err);
  }
  return result;
}

Error TerminalConsole::close() {
  if (closed_) return {};
  closed_ = true;
  // No more keys will come: the edit line goes from the screen.
  eraseLine();
  if (int err = tty_->leaveRawMode(); err != 0) {
    return Error("restore terminal mode: " + systemReason(err));
  }
  return {};
}

}  // namespace

const Error& consoleInterrupt() {
  static const Error kInterrupt("Interrupt", ErrorKind::kInterrupt);
  return kInterrupt;
}

const Error& consoleEof() {
  static const Error kEof("EOF", ErrorKind::kEndOfInput);
  return kEof;
}

std::unique_ptr<Console> Console::open() { return open(systemTty()); }

std::unique_ptr<Console> Console::open(std::unique_ptr<Tty> tty) {
  return std::make_unique<TerminalConsole>(std::move(tty));
}

}  // namespace rilk
