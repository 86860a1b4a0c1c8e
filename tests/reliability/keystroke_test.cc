// Random key streams typed at the built rilk on a pseudo-terminal: printable
// keys, arrows, control keys, escape fragments and bursts. Every run must end
// in time, with a result line that is the entry a model of the keys picks
// or with "^C" or "^D", and leave the terminal as it found it with the
// cursor shown.
//
// The model runs the bytes through the program's own key decoder and
// picker state, and follows the console's rules for the keys that end a
// read (and the history search, which keeps Ctrl-C and Ctrl-D from doing
// so), written out again here rather than shared with the console.
//
// Its limit: the decoder and the picker state are the code under test as
// well as the oracle, so a fault in them that the model shares passes here
// unseen. What this test does catch is the rest of the way: bytes that the
// console splits, drops or reorders on their way to the decoder, a read
// that ends on the wrong key or not at all, a result line for another
// entry than the keys chose, and a terminal not given back. The decoder is
// held to its table by keys_test.cc and the keys fuzz target, the picker
// state to its moves by picker_test.cc.

#include <errno.h>
#include <fcntl.h>
#include <pty.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "picker/picker.h"
#include "sandbox.h"
#include "screen.h"
#include "terminal/keys.h"

namespace rilk::test {
namespace {

constexpr int kStreams = 200;
constexpr int kThreads = 4;
using screen::kHide;
using screen::kShow;

// The ways a stream ends. "x" first completes a pending escape or UTF-8
// sequence. Then Return; or Ctrl-C, which leaves a history search or ends
// the read, and a second one; or Ctrl-D, which ends the read unless a
// history search is on, and then Ctrl-C twice.
const std::string kEnds[] = {"x\r", "x\x03\x03", "x\x04\x03\x03"};

struct Expected {
  int status;
  std::string err;
};

// Whether the console keeps its history search on after the key: the
// console's rule, copied on purpose so that a change to it fails here.
bool keepsSearch(KeyCode code) {
  return isCharacterKey(code) || code == key::kBackspace ||
         code == key::kDelete || code == key::kSearchBackward ||
         code == key::kSearchForward;
}

Expected model(const std::string& bytes,
               const std::vector<std::string>& entries) {
  KeyDecoder decoder;
  PickerState state =
      PickerState::place(static_cast<int>(entries.size()), 0, 0);
  bool search = false;
  std::optional<Expected> end;
  decoder.feed(bytes, [&](KeyCode code) {
    if (code == key::kNone) {
      end = Expected{2, "panic: ^D\n"};
    } else if (code == key::kEnter || code == key::kLineFeed) {
      end = Expected{0, entries[state.cursor] + "\n"};
    } else if (code == key::kInterrupt && !search) {
      end = Expected{2, "panic: ^C\n"};
    } else if (code == key::kEndOfInput && !search) {
      end = Expected{2, "panic: ^D\n"};
    } else if (!isEndingKey(code)) {
      state.applyKey(code);
    }
    if (code == key::kSearchBackward || code == key::kSearchForward) {
      search = true;
    } else if (!keepsSearch(code)) {
      search = false;
    }
    return !end;
  });
  return end.value_or(Expected{-1, "the model saw no end"});
}

// One random stream of key pieces.
std::string randomStream(std::mt19937& random) {
  static const std::vector<std::string> kArrows = {
      "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1b[1;5A",
      "\x1b[H", "\x1b[F", "\x1bOH", "\x1bOF", "\x1b[3~",
      "\x1bOA", "\x1bOB", "\x1bOC", "\x1bOD"};
  static const std::vector<std::string> kFragments = {"\x1b",
                                                      "\x1b[",
                                                      "\x1b[1",
                                                      "\x1b[1;",
                                                      "\x1bO",
                                                      "\x1b\x1b",
                                                      "\x1b[99",
                                                      "\xe2\x82",
                                                      "\xc3",
                                                      "\xff",
                                                      "\xf0\x9f\x98\x80",
                                                      "\xed\xa0\x80",
                                                      "\x1b"
                                                      "b",
                                                      "\x1b\x7f",
                                                      "\x1b\x14"};
  auto pick = [&](const std::vector<std::string>& from) {
    return from[random() % from.size()];
  };
  auto piece = [&]() -> std::string {
    switch (random() % 5) {
      case 0:
        return std::string(1, "jkhl"[random() % 4]);
      case 1:
        return std::string(1, static_cast<char>(' ' + random() % 95));
      case 2:
        return pick(kArrows);
      case 3: {
        // A control key; Return, Line feed, Ctrl-C, Ctrl-D and NUL end the
        // read, so they come less often than the rest.
        char c = static_cast<char>(random() % 32);
        if (random() % 8 != 0 &&
            (c == 0 || c == 3 || c == 4 || c == 10 || c == 13)) {
          c = 0x12;  // Ctrl-R
        }
        return std::string(1, c);
      }
      default:
        return pick(kFragments);
    }
  };
  std::string out;
  const int pieces = 1 + static_cast<int>(random() % 30);
  for (int i = 0; i < pieces; ++i) {
    std::string p = piece();
    const int repeat =
        random() % 6 == 0 ? 10 + static_cast<int>(random() % 90) : 1;
    for (int r = 0; r < repeat; ++r) out += p;
  }
  return out + kEnds[random() % 3];
}

std::string printable(const std::string& bytes) {
  std::string out;
  char buf[8];
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

class KeystrokeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!canUnshare()) GTEST_SKIP() << "user namespaces are not available";
    // Eight directories, newest first: the recent list is the last seven.
    std::string sql =
        "CREATE TABLE dirs\n    (dir text, date text);"
        "CREATE UNIQUE INDEX\n    idx ON dirs (dir);";
    for (int i = 0; i < 8; ++i) {
      const std::string dir = "/picked/" + std::to_string(i);
      sql += "INSERT INTO dirs VALUES('" + dir + "', '2020-01-01 00:00:0" +
             std::to_string(9 - i) + "');";
      if (i > 0) entries_.push_back(dir);
    }
    execute(sandbox_.dbFile(), sql);
  }

  // Types `stream` at one run and checks how it ended.
  void typeAt(const std::string& stream, std::mutex& forking) {
    SCOPED_TRACE("keys: " + printable(stream));
    const Expected expected = model(stream, entries_);
    std::unique_ptr<PtySession> session;
    {
      // No other session forks while this one's terminal is being made, so
      // no other run inherits its descriptors.
      std::lock_guard<std::mutex> lock(forking);
      session = std::make_unique<PtySession>(sandbox_, RunOptions{}, 80, 24,
                                             /*log_writes=*/false);
    }
    // Keys typed before the first frame would meet the terminal's own
    // line discipline.
    ASSERT_TRUE(session->waitFor("Pick a directory")) << session->screen();
    // A descriptor of our own on the terminal keeps it answering after the
    // program has gone.
    const int terminal =
        ::open(("/proc/" + std::to_string(session->pid()) + "/fd/0").c_str(),
               O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0) << strerror(errno);
    session->send(stream);

    const int status = session->wait(10000);
    termios after = {};
    EXPECT_EQ(::tcgetattr(terminal, &after), 0);
    ::close(terminal);
    EXPECT_TRUE(sameAttributes(after, freshAttributes()));
    EXPECT_EQ(status, expected.status);
    EXPECT_EQ(session->err(), expected.err);
    const std::string& screen = session->screen();
    const size_t hide = screen.rfind(kHide);
    const size_t show = screen.rfind(kShow);
    EXPECT_TRUE(show != std::string::npos &&
                (hide == std::string::npos || show > hide))
        << "the cursor is left hidden";
    std::lock_guard<std::mutex> lock(tally_);
    ++(status == 0 ? confirmed_ : aborted_);
  }

  Sandbox sandbox_;
  std::vector<std::string> entries_;
  std::mutex tally_;
  int confirmed_ = 0;
  int aborted_ = 0;
};

TEST_F(KeystrokeTest, RandomKeyStreamsEndCleanly) {
  std::mt19937 random(424242);
  std::vector<std::string> streams;
  for (int i = 0; i < kStreams; ++i) streams.push_back(randomStream(random));

  std::mutex forking;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = t; i < kStreams; i += kThreads) typeAt(streams[i], forking);
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::printf(
      "[ figures  ] %d key streams: %d confirmed an entry, %d ended "
      "with ^C or ^D\n",
      kStreams, confirmed_, aborted_);
}

}  // namespace
}  // namespace rilk::test
