#include "terminal/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "io.h"
#include "sandbox.h"
#include "screen.h"
#include "terminal/tty.h"

namespace rilk {
namespace {

using test::screen::kHide;
using test::screen::kShow;
using Writes = std::vector<std::string>;
using Codes = std::vector<KeyCode>;

// The erase sequence of the empty edit line, and the same on a 0-column
// terminal.
const std::string kE1 = "\x1b[J\x1b[2K\r";
const std::string kE0 = "\x1b[J";
const std::string kSpaceBack = " \b";
const std::string kFrame = "[frame]";

// The real terminal, with every write of standard output recorded. The stop
// signal is not sent (it would stop the test runner's job); the terminal
// mode in force at that moment, and the number of writes before it, are
// recorded instead.
class RecordingTty final : public Tty {
 public:
  RecordingTty(Writes* writes, std::vector<termios>* stops,
               std::vector<size_t>* writes_before_stop)
      : real_(systemTty()),
        writes_(writes),
        stops_(stops),
        writes_before_stop_(writes_before_stop) {}

  bool isTerminal(int fd) override { return real_->isTerminal(fd); }
  int columns(int fd) override { return real_->columns(fd); }
  unsigned long windowChanges() override { return real_->windowChanges(); }
  void enterRawMode() override { real_->enterRawMode(); }
  int leaveRawMode() override { return real_->leaveRawMode(); }
  long readInput(char* buf, size_t size, int* err) override {
    return real_->readInput(buf, size, err);
  }
  WriteOutcome writeOutput(std::string_view bytes) override {
    writes_->emplace_back(bytes);
    return real_->writeOutput(bytes);
  }
  unsigned long stopsGivenBack() override { return real_->stopsGivenBack(); }
  void noteCursorHidden(bool hidden) override {
    real_->noteCursorHidden(hidden);
  }
  void stopJob() override {
    struct termios mode;
    (void)::tcgetattr(STDIN_FILENO, &mode);
    stops_->push_back(mode);
    writes_before_stop_->push_back(writes_->size());
  }

 private:
  std::unique_ptr<Tty> real_;
  Writes* writes_;
  std::vector<termios>* stops_;
  std::vector<size_t>* writes_before_stop_;
};


std::string joined(const Writes& writes) {
  std::string all;
  for (const std::string& w : writes) all += w;
  return all;
}

Writes concat(std::initializer_list<Writes> parts) {
  Writes all;
  for (const Writes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Each test gets a fresh pseudo-terminal of 24 rows and 80 columns. The
// console runs with standard input and output on its slave side (onPty);
// GoogleTest writes its reports to standard output, so the checks come
// after onPty has put the descriptors back.
class ConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    struct winsize ws = {24, 80, 0, 0};
    if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) {
      GTEST_SKIP() << "no pseudo-terminal: " << std::strerror(errno);
    }
    ASSERT_EQ(::tcgetattr(slave_, &before_), 0);
  }

  void TearDown() override {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }

  void onPty(const std::function<void()>& body, int input = -1) {
    const int saved_in = ::dup(STDIN_FILENO);
    const int saved_out = ::dup(STDOUT_FILENO);
    ::fflush(stdout);
    ::dup2(input >= 0 ? input : slave_, STDIN_FILENO);
    ::dup2(slave_, STDOUT_FILENO);
    body();
    ::dup2(saved_in, STDIN_FILENO);
    ::dup2(saved_out, STDOUT_FILENO);
    ::close(saved_in);
    ::close(saved_out);
  }

  std::unique_ptr<Console> openConsole() {
    return Console::open(std::make_unique<RecordingTty>(&writes_, &stops_,
                                                        &writes_before_stop_));
  }

  void setColumns(int columns) {
    struct winsize ws = {24, static_cast<unsigned short>(columns), 0, 0};
    ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &ws), 0);
  }

  // Types `bytes` on the terminal's keyboard.
  void type(std::string_view bytes) { (void)writeAll(master_, bytes); }

  // All that has reached the terminal since the last call.
  std::string screen() {
    const std::string_view kMark = "<end of screen>";
    (void)writeAll(slave_, kMark);
    std::string got;
    char buf[4096];
    while (got.size() < kMark.size() ||
           got.compare(got.size() - kMark.size(), kMark.size(), kMark) != 0) {
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    if (got.size() >= kMark.size()) got.resize(got.size() - kMark.size());
    return got;
  }

  struct termios mode() {
    struct termios t = {};
    (void)::tcgetattr(slave_, &t);
    return t;
  }

  // A key callback like the picker's: it records every code, types
  // typed[i] at the start of the i-th read, writes `frame` for every key
  // that does not end a read and answers an empty line (or, with
  // keep_line, leaves the line alone).
  KeyCallback pickerLike(Console& console, std::vector<std::string> typed,
                         const std::string& frame = "",
                         bool keep_line = false) {
    return [this, &console, typed = std::move(typed), frame, keep_line,
            reads = size_t{0}](const EditLine&, int, KeyCode code) mutable {
      codes_.push_back(code);
      if (code == key::kNone) {
        if (!frame.empty()) (void)console.write(frame);
        raw_at_start_.push_back(mode());
        if (reads < typed.size()) type(typed[reads]);
        ++reads;
      } else if (!isEndingKey(code) && !frame.empty()) {
        (void)console.write(frame);
      }
      return KeyReply{{}, 0, !keep_line};
    };
  }

  int master_ = -1;
  int slave_ = -1;
  struct termios before_ = {};
  Writes writes_;
  std::vector<termios> stops_;
  std::vector<size_t> writes_before_stop_;
  Codes codes_;
  std::vector<termios> raw_at_start_;
};

// One read with a picker-like callback on an 80-column terminal: Down, x
// and Return, write for write.
TEST_F(ConsoleTest, WorkedExampleWriteForWrite) {
  ReadResult result;
  Error closed;
  onPty([&] {
    auto console = openConsole();
    console->setKeyCallback(pickerLike(*console, {"\x1b[Bx\r"}, kFrame));
    result = console->read();
    closed = console->close();
  });

  const Writes expected = {
      // read start: the frame (unwrapped), then the empty line's redraw
      kFrame, kE1, kSpaceBack,
      // Down: the bell, the wrapped frame, the redraw with the empty line
      "\x07", kE1, kFrame, kSpaceBack, kE1, kSpaceBack,
      // x: inserted, the wrapped frame, the redraw with the empty line
      kE1, "x", kE1, kFrame, "x", kE1, kSpaceBack,
      // Return: cursor to the end, erase, then the callback's redraw
      kE1, kSpaceBack, kE1, kSpaceBack,
      // close: the edit line is erased
      kE1};
  EXPECT_EQ(writes_, expected);
  EXPECT_EQ(screen(), joined(expected));
  EXPECT_EQ(codes_, (Codes{0, key::kDown, 'x', key::kEnter}));
  EXPECT_EQ(result.text, "");
  EXPECT_TRUE(result.error.ok());
  EXPECT_TRUE(closed.ok());
}

TEST_F(ConsoleTest, RawModeForEachReadAndTheModeBackAfterward) {
  std::vector<termios> after_read;
  termios after_close;
  onPty([&] {
    auto console = openConsole();
    console->setKeyCallback(pickerLike(*console, {"\x03", "\r"}));
    (void)console->read();
    after_read.push_back(mode());
    (void)console->read();
    after_read.push_back(mode());
    (void)console->close();
    after_close = mode();
  });

  ASSERT_EQ(raw_at_start_.size(), 2u);
  for (const termios& raw : raw_at_start_) {
    EXPECT_EQ(raw.c_iflag & (IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                             ICRNL | IXON),
              0u);
    EXPECT_EQ(raw.c_lflag & (ECHO | ECHONL | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_cflag & (CSIZE | PARENB), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(raw.c_oflag, before_.c_oflag);  // OPOST stays on
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
  }
  for (const termios& t : after_read) EXPECT_TRUE(test::sameAttributes(t, before_));
  EXPECT_TRUE(test::sameAttributes(after_close, before_));
}

// What each key writes, from the read start to the end of the read, with a
// picker-like callback that draws nothing.
TEST_F(ConsoleTest, EachKeyWritesItsPieces) {
  const std::string kSearch = "\x1b[Jbck-i-search: \x1b[4m \x1b[0m\r";
  const Writes kStart = {kE1, kSpaceBack};
  const Writes kRedrawn = {kE1, kSpaceBack};  // the callback's empty line
  const Writes kReturn = {kE1, kSpaceBack, kE1, kSpaceBack};
  const Writes kInterrupt = {kE1, kSpaceBack, kE1, kSpaceBack, kE1, kSpaceBack};
  const Writes kEof = {kE1, kSpaceBack};
  struct Case {
    std::string typed;
    int columns;
    Writes writes;  // from the read start on
    Codes codes;    // after the read start's 0
    std::string error;
  };
  // clang-format off
  const Case cases[] = {
      {"\r", 80, concat({kStart, kReturn}), {13}, ""},
      {"\n", 80, concat({kStart, kReturn}), {10}, ""},
      {"\x1b\r", 80, concat({kStart, kReturn}), {13}, ""},
      {"\x03", 80, concat({kStart, kInterrupt}), {3}, "Interrupt"},
      {"\x04", 80, concat({kStart, kEof}), {4}, "EOF"},
      {"\x1b[3~", 80, concat({kStart, kEof}), {4}, "EOF"},
      // NUL: the edit line is erased, the callback is not called.
      {std::string("\0x\r", 3), 80, concat({kStart, {kE1}}), {}, "EOF"},
      // The bell, before the callback, for the history keys and Backspace.
      {"\x1b[A\r", 80, concat({kStart, {"\x07"}, kRedrawn, kReturn}), {16, 13}, ""},
      {"\x1b[B\r", 80, concat({kStart, {"\x07"}, kRedrawn, kReturn}), {14, 13}, ""},
      {"\x10\x0e\r", 80,
       concat({kStart, {"\x07"}, kRedrawn, {"\x07"}, kRedrawn, kReturn}),
       {16, 14, 13}, ""},
      {"\x7f\x08\r", 80,
       concat({kStart, {"\x07"}, kRedrawn, {"\x07"}, kRedrawn, kReturn}),
       {127, 8, 13}, ""},
      // Characters stand until the callback empties the line.
      {"x\r", 80, concat({kStart, {kE1, "x"}, kRedrawn, kReturn}), {'x', 13}, ""},
      {"\xff\r", 80, concat({kStart, {kE1, "\xef\xbf\xbd"}, kRedrawn, kReturn}),
       {0xFFFD, 13}, ""},
      {"\t\r", 80, concat({kStart, {kE1, "    "}, kRedrawn, kReturn}), {9, 13}, ""},
      {"\t\r", 0,
       {kE0, kSpaceBack, "\x07", kE0, kSpaceBack, kE0, kSpaceBack, kE0, kSpaceBack},
       {9, 13}, ""},
      {"\x01\r", 80, concat({kStart, {kE1, kSpaceBack}, kRedrawn, kReturn}), {1, 13}, ""},
      // Ctrl-L: the cursor home, then the line again from there.
      {"\x0c\r", 80,
       concat({kStart, {"\x1b[H", kE1, kSpaceBack}, kRedrawn, kReturn}), {12, 13}, ""},
      // The history search: its status line, the failing one, leaving it.
      {"\x12\r", 80, concat({kStart, {kSearch}, kRedrawn, kReturn}), {18, 13}, ""},
      {"\x13\r", 80,
       concat({kStart, {"\x1b[Jfwd-i-search: \x1b[4m \x1b[0m\r"}, kRedrawn, kReturn}),
       {19, 13}, ""},
      {"\x12"
       "a\r",
       80,
       concat({kStart, {kSearch}, kRedrawn,
               {"\x1b[Jfailing bck-i-search: a\x1b[4m \x1b[0m\r"}, kRedrawn, kReturn}),
       {18, 'a', 13}, ""},
      {"\x12\r", 0,
       {kE0, kSpaceBack, "\x07", kE0, kSpaceBack, kE0, kSpaceBack, kE0, kSpaceBack},
       {18, 13}, ""},
      // Ctrl-C in the search leaves it and the read goes on.
      {"\x12\x03\x03", 80,
       concat({kStart, {kSearch}, kRedrawn, {kE1, kSpaceBack}, kRedrawn, kInterrupt}),
       {18, 3, 3}, "Interrupt"},
      {"\x12\x07\r", 80,
       concat({kStart, {kSearch}, kRedrawn, {kE1, kSpaceBack, kE1, kSpaceBack},
               kRedrawn, kReturn}),
       {18, 7, 13}, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed) + " on " +
                 std::to_string(c.columns) + " columns");
    writes_.clear();
    codes_.clear();
    setColumns(c.columns);
    ReadResult result;
    Writes in_read;
    onPty([&] {
      auto console = openConsole();
      console->setKeyCallback(pickerLike(*console, {c.typed}));
      result = console->read();
      in_read = writes_;
    });
    EXPECT_EQ(in_read, c.writes);
    Codes codes = c.codes;
    codes.insert(codes.begin(), key::kNone);
    EXPECT_EQ(codes_, codes);
    EXPECT_EQ(result.text, "");
    EXPECT_EQ(result.error.text(), c.error);
    EXPECT_TRUE(test::sameAttributes(mode(), before_));
    (void)screen();
  }
}

TEST_F(ConsoleTest, BytesAfterAnEndingKeyWaitForTheNextRead) {
  std::vector<Codes> per_read;
  onPty([&] {
    auto console = openConsole();
    console->setKeyCallback(pickerLike(*console, {"\rj\r"}));
    for (int i = 0; i < 2; ++i) {
      ReadResult r = console->read();
      per_read.push_back(codes_);
      codes_.clear();
    }
  });
  EXPECT_EQ(per_read,
            (std::vector<Codes>{{0, key::kEnter}, {0, 'j', key::kEnter}}));
}

TEST_F(ConsoleTest, StandardInputFromAPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(writeAll(fds[1], "x\n").err, 0);
  ::close(fds[1]);
  ReadResult first, second;
  onPty(
      [&] {
        auto console = openConsole();
        console->setKeyCallback(
            pickerLike(*console, {}, "", /*keep_line=*/true));
        first = console->read();
        second = console->read();
        (void)console->close();
      },
      fds[0]);
  ::close(fds[0]);

  EXPECT_EQ(first.text, "x");
  EXPECT_TRUE(first.error.ok());
  EXPECT_EQ(second.text, "");
  EXPECT_EQ(second.error.text(), "EOF");
  EXPECT_EQ(codes_, (Codes{0, 'x', key::kLineFeed, 0}));
  EXPECT_EQ(writes_, Writes{});  // not interactive: no erase, no image
  EXPECT_EQ(screen(), "");
}

TEST_F(ConsoleTest, CloseTwice) {
  Error first, second;
  onPty([&] {
    auto console = openConsole();
    first = console->close();
    second = console->close();
  });
  EXPECT_TRUE(first.ok());
  EXPECT_TRUE(second.ok());
  EXPECT_EQ(writes_, Writes{kE1});
  EXPECT_TRUE(test::sameAttributes(mode(), before_));
}

// The width changes at the signal and governs the next erase sequence and
// line image; nothing is written at the signal itself.
TEST_F(ConsoleTest, WindowChangeGovernsTheNextRedraw) {
  ReadResult result;
  int width_after = 0;
  onPty([&] {
    auto console = openConsole();
    console->setKeyCallback([&](const EditLine&, int, KeyCode code) {
      if (code == key::kNone) type("ab\r");
      if (code == 'a') {
        setColumns(2);
        ::raise(SIGWINCH);
      }
      return KeyReply{{}, 0, false};
    });
    result = console->read();
    width_after = console->width();
  });
  const std::string kE2 = "\x1b[J\x1b[2K\r\x1b[A\x1b[2K\r";  // two rows
  EXPECT_EQ(writes_, (Writes{kE1, kSpaceBack, kE1, "a", kE1, "ab \b", kE2,
                             "ab \b", kE2}));
  EXPECT_EQ(result.text, "ab");
  EXPECT_EQ(width_after, 2);
}

// Ctrl-Z erases the line, leaves raw mode for the stop, enters it again and
// draws the line; the read goes on.
TEST_F(ConsoleTest, SuspendLeavesRawModeForTheStop) {
  ReadResult result;
  onPty([&] {
    auto console = openConsole();
    console->setKeyCallback(pickerLike(*console, {"\x1a\r"}));
    result = console->read();
  });
  ASSERT_EQ(stops_.size(), 1u);
  EXPECT_TRUE(test::sameAttributes(stops_[0], before_));
  EXPECT_EQ(writes_, (Writes{kE1, kSpaceBack, kE1, kSpaceBack, kE1, kSpaceBack,
                             kE1, kSpaceBack, kE1, kSpaceBack, kE1}));
  EXPECT_EQ(codes_, (Codes{0, key::kSuspend, key::kEnter}));
  EXPECT_TRUE(result.error.ok());
}

// With the cursor hidden, the stop gets it shown and the continuation hides
// it again, each in a write of its own, around raw mode.
TEST_F(ConsoleTest, SuspendWithTheCursorHiddenShowsItForTheStop) {
  onPty([&] {
    auto console = openConsole();
    console->hideCursor();
    console->setKeyCallback(pickerLike(*console, {"\x1a\r"}));
    (void)console->read();
    console->showCursor();
  });
  ASSERT_EQ(stops_.size(), 1u);
  EXPECT_TRUE(test::sameAttributes(stops_[0], before_));
  EXPECT_EQ(writes_, (Writes{kHide, kE1, kSpaceBack, kE1, kShow, kHide,
                             kSpaceBack, kE1, kSpaceBack, kE1, kSpaceBack, kE1,
                             kSpaceBack, kShow, kE1}));
  EXPECT_EQ(writes_before_stop_, std::vector<size_t>{5});
}

// A process ended by a signal while the terminal is raw or the cursor
// hidden dies by that signal with the terminal mode back and the cursor
// shown.
TEST_F(ConsoleTest, FatalSignalGivesTheTerminalBack) {
  struct Case {
    bool in_read;  // in raw mode, or only with the cursor hidden
    int sig;
  };
  for (Case c : {Case{true, SIGTERM}, Case{false, SIGINT}}) {
    SCOPED_TRACE(c.sig);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::dup2(slave_, STDIN_FILENO);
      ::dup2(slave_, STDOUT_FILENO);
      if (c.in_read) {
        auto console = Console::open();
        console->setKeyCallback([&](const EditLine&, int, KeyCode) {
          (void)writeAll(ready[1], "r");
          return KeyReply{};
        });
        (void)console->read();
      } else {
        auto console = Console::open();
        console->hideCursor();
        (void)writeAll(ready[1], "r");
        for (;;) ::pause();
      }
      ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    const bool raw_then = (mode().c_lflag & ICANON) == 0;
    ASSERT_EQ(::kill(pid, c.sig), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(ready[0]);
    ::close(ready[1]);

    EXPECT_EQ(raw_then, c.in_read);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.sig);
    EXPECT_TRUE(test::sameAttributes(mode(), before_));
    const std::string shown = screen();
    EXPECT_TRUE(shown.ends_with("\x1b[?25h")) << testing::PrintToString(shown);
  }
}

// A terminal on which writing and restoring the mode fail with one errno;
// input ends at once.
class FailingTty final : public Tty {
 public:
  explicit FailingTty(int err) : err_(err) {}
  bool isTerminal(int) override { return false; }
  int columns(int) override { return 80; }
  unsigned long windowChanges() override { return 0; }
  void enterRawMode() override {}
  int leaveRawMode() override { return err_; }
  long readInput(char*, size_t, int*) override { return 0; }
  WriteOutcome writeOutput(std::string_view bytes) override {
    return {bytes.size() / 2, err_};
  }
  void stopJob() override {}
  unsigned long stopsGivenBack() override { return 0; }
  void noteCursorHidden(bool) override {}

 private:
  int err_;
};

TEST(ConsoleErrorTest, FailedWriteAndRestoreReadAsTheSystemSays) {
  auto console = Console::open(std::make_unique<FailingTty>(EIO));
  const WriteResult written = console->write("abcd");
  EXPECT_EQ(written.count, 2u);
  EXPECT_EQ(written.error.text(), "write standard output: input/output error");
  EXPECT_EQ(console->close().text(),
            "restore terminal mode: input/output error");
  EXPECT_TRUE(console->close().ok());  // the second close does nothing
}

}  // namespace
}  // namespace rilk
