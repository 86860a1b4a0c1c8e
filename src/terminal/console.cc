#include "terminal/console.h"

#include <errno.h>

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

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

// Words are runs of code points other than the space.
int wordStartBefore(const EditLine& line, int pos) {
  while (pos > 0 && line[pos - 1] == ' ') --pos;
  while (pos > 0 && line[pos - 1] != ' ') --pos;
  return pos;
}

int wordEndAfter(const EditLine& line, int pos) {
  const int n = static_cast<int>(line.size());
  while (pos < n && line[pos] == ' ') ++pos;
  while (pos < n && line[pos] != ' ') ++pos;
  return pos;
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
  void ownAction(KeyCode code);
  void suspend();

  // The line redraw: under the edit line's care, the erase sequence if the
  // line is shown, the change, then the line image.
  template <typename Change>
  void redraw(Change change);
  void redrawLine() {
    redraw([] {});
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

  void insert(std::span<const KeyCode> codes) {
    redraw([&] {
      line_.insert(line_.begin() + cursor_, codes.begin(), codes.end());
      cursor_ += static_cast<int>(codes.size());
    });
  }
  void removeRange(int from, int to) {
    line_.erase(line_.begin() + from, line_.begin() + to);
    cursor_ = from;
  }
  int length() const { return static_cast<int>(line_.size()); }
  std::span<const KeyCode> beforeCursor() const {
    return std::span<const KeyCode>(line_).first(cursor_);
  }

  std::unique_ptr<Tty> tty_;
  KeyDecoder decoder_;
  std::string pending_;  // bytes read but not decoded yet
  KeyCallback callback_;

  EditLine line_;
  int cursor_ = 0;
  bool shown_ = true;  // the line's image may stand on the screen
  int width_ = -1;
  unsigned long width_seen_ = 0;  // window changes when width_ was asked
  bool interactive_ = false;
  bool reading_ = false;
  bool cursor_hidden_ = false;
  unsigned long stops_seen_ = 0;  // stops given back, as last looked at
  Search search_;
  EditLine killed_;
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
  RawModeScope raw(*tty_);
  if (continuedAfterStop() && cursor_hidden_) hideCursor();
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
  reading_ = false;
  ReadResult result = std::move(*result_);
  result_.reset();
  return result;
}

void TerminalConsole::processKey(KeyCode code) {
  // The reading flag drops as an ending key is handed over; an action that
  // lets the read go on raises it again.
  if (isEndingKey(code) || code == key::kNone) reading_ = false;
  if (code == key::kNone) {
    if (line_.empty()) {
      eraseLine();
      result_ = ReadResult{"", consoleEof()};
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
  KeyReply reply = callback(line_, cursor_, code);
  if (reply.apply) {
    redraw([&] {
      line_ = std::move(reply.line);
      cursor_ = std::clamp(reply.cursor, 0, length());
    });
  }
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
    case key::kHome:
      redraw([&] { cursor_ = 0; });
      return;
    case key::kLeft:
      redraw([&] { cursor_ = std::max(cursor_ - 1, 0); });
      return;
    case key::kEnd:
      redraw([&] { cursor_ = length(); });
      return;
    case key::kRight:
      redraw([&] { cursor_ = std::min(cursor_ + 1, length()); });
      return;
    case key::kWordLeft:
      redraw([&] { cursor_ = wordStartBefore(line_, cursor_); });
      return;
    case key::kWordRight:
      redraw([&] { cursor_ = wordEndAfter(line_, cursor_); });
      return;
    case key::kKillToEnd:
      redraw([&] {
        if (cursor_ == length()) return;
        killed_.assign(line_.begin() + cursor_, line_.end());
        removeRange(cursor_, length());
      });
      return;
    case key::kKillToStart:
      redraw([&] {
        if (cursor_ == 0) return;
        killed_.assign(line_.begin(), line_.begin() + cursor_);
        removeRange(0, cursor_);
      });
      return;
    case key::kTranspose:
      redraw([&] {
        if (length() < 2 || cursor_ == 0) return;
        if (cursor_ == length()) {
          std::swap(line_[cursor_ - 2], line_[cursor_ - 1]);
        } else {
          std::swap(line_[cursor_ - 1], line_[cursor_]);
          ++cursor_;
        }
      });
      return;
    case key::kDeleteWordBackward:
    case key::kMetaDeleteWordBackward:
      redraw([&] { removeRange(wordStartBefore(line_, cursor_), cursor_); });
      return;
    case key::kDeleteWord:
      if (cursor_ == length()) return;
      redraw([&] {
        const int from = cursor_;
        removeRange(from, wordEndAfter(line_, from));
      });
      return;
    case key::kYank:
      if (!killed_.empty()) insert(EditLine(killed_));
      return;
    case key::kCancel:
      if (search_.on) {
        leaveSearch(/*put_back=*/true);
        redrawLine();
      }
      return;
    case key::kBackspace:
    case key::kDelete:
      if (search_.on) {
        if (!search_.text.empty()) search_.text.pop_back();
        searchAgain();
      } else if (line_.empty()) {
        bell();
      } else {
        redraw([&] {
          if (cursor_ > 0) removeRange(cursor_ - 1, cursor_);
        });
      }
      return;
    case key::kTab:
      if (width() == 0) {
        bell();
      } else {
        const KeyCode tab[] = {key::kTab};
        insert(tab);
      }
      return;
    case key::kLineFeed:
    case key::kEnter: {
      if (search_.on) leaveSearch(/*put_back=*/false);
      redraw([&] { cursor_ = length(); });
      eraseLine();
      std::string text = toUtf8(line_);
      line_.clear();
      cursor_ = 0;
      result_ = ReadResult{std::move(text), Error()};
      return;
    }
    case key::kInterrupt: {
      if (search_.on) {
        reading_ = true;
        leaveSearch(/*put_back=*/true);
        return;
      }
      redraw([&] { cursor_ = length(); });
      redrawLine();
      std::string text = toUtf8(line_);
      line_.clear();
      cursor_ = 0;
      result_ = ReadResult{std::move(text), consoleInterrupt()};
      return;
    }
    case key::kEndOfInput:
      if (line_.empty() && !search_.on) {
        cursor_ = 0;
        result_ = ReadResult{"", consoleEof()};
        eraseLine();
        return;
      }
      reading_ = true;
      {
        const bool at_code_point = cursor_ < length();
        redraw([&] {
          if (at_code_point) line_.erase(line_.begin() + cursor_);
        });
        if (!at_code_point) bell();
      }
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
    case key::kSearchForward: {
      const bool backward = code == key::kSearchBackward;
      if (width() == 0) {
        bell();
      } else if (!search_.on) {
        search_.on = true;
        search_.backward = backward;
        search_.failing = false;
        search_.text.clear();
        search_.line_before = line_;
        writeSearchStatus();
      } else {
        search_.backward = backward;
        searchAgain();
      }
      return;
    }
    case key::kSuspend:
      suspend();
      return;
    default:  // a Character
      if (search_.on) {
        search_.text.push_back(code);
        searchAgain();
      } else {
        const KeyCode one[] = {code};
        insert(one);
      }
      return;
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
    const int up = textRows(beforeCursor(), w).count - 1;
    for (int i = 0; i < up; ++i) {
      out.append(seq::kEraseRow)
          .append(seq::kCarriageReturn)
          .append(seq::kCursorUp);
    }
    out.append(seq::kEraseRow).append(seq::kCarriageReturn);
  } else {
    for (size_t i = 0; i < line_.size(); ++i) {
      out.append(seq::kCarriageReturn).append(seq::kBackspace);
    }
    out.append(seq::kEraseBelow);
  }
  return out;
}

std::string TerminalConsole::lineImage() {
  std::string out;
  for (KeyCode code : line_) {
    if (code == key::kTab) {
      out.append("    ");
    } else {
      appendUtf8(out, static_cast<char32_t>(code));
    }
  }
  // The space-backspace pair leaves the cursor on the new, empty row.
  if (textRows(line_, width()).last_empty) {
    out.append(" ").append(seq::kBackspace);
  }
  return out;
}

void TerminalConsole::writeSearchStatus() {
  const int w = width();
  int down = 0;     // rows from the cursor's row to the one below the line
  int columns = 0;  // the cursor's column within its row
  if (!line_.empty() && w > 0) {
    const int rows_total = (displayWidth(line_) + w - 1) / w;
    down = std::max(rows_total - textRows(beforeCursor(), w).count + 1, 0);
    columns = displayWidth(beforeCursor()) % w;
  }
  std::string out(static_cast<size_t>(down), '\n');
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
    line_ = search_.line_before;
    cursor_ = length();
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
  static const Error kInterrupt("Interrupt");
  return kInterrupt;
}

const Error& consoleEof() {
  static const Error kEof("EOF");
  return kEof;
}

std::unique_ptr<Console> Console::open() { return open(systemTty()); }

std::unique_ptr<Console> Console::open(std::unique_ptr<Tty> tty) {
  return std::make_unique<TerminalConsole>(std::move(tty));
}

}  // namespace rilk
