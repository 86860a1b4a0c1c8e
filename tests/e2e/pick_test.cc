// Pick mode end to end: the built rilk on a pseudo-terminal, in a crafted
// user database with a seeded store, typed at like a user.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child.h"
#include "sandbox.h"
#include "screen.h"

namespace rilk::test {
namespace {

using namespace screen;
const std::string kDown = "\x1b[B";

std::string activeRow(const std::string& marker, const std::string& entry) {
  return marker + " \x1b[1m▸\x1b[0m \x1b[4m" + entry + "\x1b[0m";
}

std::string selectedLine(const std::string& entry) {
  return "\x1b[32m\x1b[32m✔\x1b[0m \x1b[2m" + entry + "\x1b[0m";
}

// A frame of the help line, the label line and `rows`; the first frame
// extends the area line by line, every later one overwrites it in place.
std::string frame(const std::vector<std::string>& rows, bool first) {
  std::vector<std::string> lines = {kHelp, kLabel};
  lines.insert(lines.end(), rows.begin(), rows.end());
  std::string out = first ? "" : times(static_cast<int>(lines.size()), UP);
  for (const std::string& line : lines) out += CL + line + (first ? NL : DN);
  return out;
}

// Waits until the program has ended, without collecting it, so that its
// terminal can still be asked for the attributes it left behind.
void awaitEnd(pid_t pid) {
  siginfo_t info;
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) <
             0 &&
         errno == EINTR) {
  }
}

// The same, for at most `timeout_ms`: false if it still runs then.
bool endsWithin(pid_t pid, int timeout_ms) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    siginfo_t info = {};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info,
                 WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Waits, for at most five seconds, until `pid` sleeps (state S in
// /proc/PID/stat). Once its frame is on the screen, the picker sleeps only
// in its read of the keys; a stop that came a moment earlier, between
// drawing and reading, would go unnoticed until the next key.
bool awaitSleeping(pid_t pid) {
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  for (int i = 0; i < 1000; ++i) {
    std::optional<std::string> text = readFile(stat);
    const size_t end = text ? text->rfind(')') : std::string::npos;
    if (end != std::string::npos && text->compare(end, 3, ") S") == 0) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Runs a command and returns its standard output. With `capture` false the
// output goes to /dev/null: a tmux server started by the command keeps
// whatever it inherited open, so a pipe would never end.
std::string output(const std::vector<std::string>& argv, bool capture = true) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return "";
  ChildOptions child;
  if (capture) {
    child.out.fd = out[1];
  } else {
    child.out.path = "/dev/null";
    child.err.path = "/dev/null";
  }
  const pid_t pid = spawnChild(argv, child);
  ::close(out[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(out[0], buf, sizeof buf)) > 0) {
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(out[0]);
  if (pid > 0) waitChild(pid);
  return text;
}

// rilk running in a tmux pane of a given size: a real terminal emulator,
// whose screen shows where the frames landed. The pane outlives rilk, with
// nothing more written to it; the server goes with the object.
class TmuxPane {
 public:
  TmuxPane(const Sandbox& sandbox, int columns, int rows)
      // A server of its own: another pane's may still be shutting down.
      : socket_(sandbox.root() + "/tmux-" + std::to_string(columns) + "x" +
                std::to_string(rows)) {
    std::vector<std::string> start = {"tmux",
                                      "-S",
                                      socket_,
                                      "-f",
                                      "/dev/null",
                                      "new-session",
                                      "-d",
                                      "-x",
                                      std::to_string(columns),
                                      "-y",
                                      std::to_string(rows),
                                      "/bin/sh",
                                      "-c",
                                      "\"$@\"; exec sleep 600",
                                      "sh"};
    std::vector<std::string> rilk = sandbox.wrap({}, {RILK_BINARY});
    start.insert(start.end(), rilk.begin(), rilk.end());
    output(start, /*capture=*/false);
  }
  ~TmuxPane() { output({"tmux", "-S", socket_, "kill-server"}); }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  std::string screen() const {
    return output({"tmux", "-S", socket_, "capture-pane", "-p"});
  }
  // The screen once `done` holds for it, or after five seconds.
  std::string awaitUntil(
      const std::function<bool(const std::string&)>& done) const {
    for (int i = 0; i < 500; ++i) {
      std::string p = screen();
      if (done(p)) return p;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return screen();
  }
  std::string await(const std::string& text) const {
    return awaitUntil([&](const std::string& p) {
      return p.find(text) != std::string::npos;
    });
  }
  void sendKeys(const std::vector<std::string>& keys) const {
    std::vector<std::string> command = {"tmux", "-S", socket_, "send-keys"};
    command.insert(command.end(), keys.begin(), keys.end());
    output(command);
  }

 private:
  std::string socket_;
};

// The writes the program attempted on standard error, in their order.
std::vector<std::string> stderrWrites(const PtySession& session) {
  std::vector<std::string> out;
  for (const std::string& call : session.calls()) {
    if (call.starts_with("stderr ")) out.push_back(call.substr(7));
  }
  return out;
}

class PickModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!canUnshare()) GTEST_SKIP() << "user namespaces are not available";
  }

  // Stores `dirs` newest first; the recent list leaves out the first.
  void seed(const std::vector<std::string>& dirs) {
    std::string sql =
        "CREATE TABLE dirs (dir text, date text);"
        "CREATE UNIQUE INDEX idx ON dirs (dir);";
    for (size_t i = 0; i < dirs.size(); ++i) {
      std::string quoted;
      for (char c : dirs[i])
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
      sql += "INSERT INTO dirs VALUES ('" + quoted +
             "', '2024-01-01 00:00:" + std::to_string(59 - i) + "');";
    }
    execute(sandbox_.dbFile(), sql);
  }

  // Seven entries after the newest.
  void seedSeven() {
    seed({"/newest", "/p1", "/p2", "/p3", "/p4", "/p5", "/p6", "/p7"});
  }

  Sandbox sandbox_;
};

TEST_F(PickModeTest, DownDownReturnDrawsInPlaceAndWritesTheResultLine) {
  seedSeven();
  PtySession session(sandbox_, {});
  ASSERT_TRUE(session.waitFor("/p5")) << session.screen();
  EXPECT_EQ(session.attributes().c_lflag & ICANON, 0u)
      << "the picker reads in raw mode";
  session.send(kDown + kDown + "\r");
  awaitEnd(session.pid());
  EXPECT_TRUE(sameAttributes(session.attributes(), freshAttributes()));
  EXPECT_EQ(session.wait(), 0) << session.err();
  EXPECT_EQ(session.err(), "/p3\n");

  std::vector<std::string> writes = session.writes();
  ASSERT_GE(writes.size(), 2u);
  EXPECT_EQ(writes[0], kHide);
  // The first frame, whole, in one write.
  EXPECT_EQ(writes[1], frame({activeRow(" ", "/p1"), "    /p2", "    /p3",
                              "    /p4", "↓   /p5"},
                             true));
  const std::vector<std::string> expected = {
      frame({"    /p1", activeRow(" ", "/p2"), "    /p3", "    /p4", "↓   /p5"},
            false),
      frame({"    /p1", "    /p2", activeRow(" ", "/p3"), "    /p4", "↓   /p5"},
            false),
      times(7, UP + CL) + CL + selectedLine("/p3") + NL,
      kShow,
  };
  auto at = writes.begin() + 2;
  for (const std::string& want : expected) {
    at = std::find(at, writes.end(), want);
    EXPECT_NE(at, writes.end()) << "missing, or out of order: " << want;
  }
  // Standard output carries the screen alone, never the result line.
  EXPECT_EQ(std::count(writes.begin(), writes.end(), "/p3\n"), 0);
}

TEST_F(PickModeTest, AbortKeysEndInThePanicReport) {
  const struct {
    const char* name;
    std::string keys;
    std::string err;
  } cases[] = {
      {"Ctrl-C", "\x03", "panic: ^C\n"},
      {"Ctrl-D", "\x04", "panic: ^D\n"},
      {"the Delete key", "\x1b[3~", "panic: ^D\n"},
  };
  seedSeven();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session(sandbox_, {});
    ASSERT_TRUE(session.waitFor("/p5")) << session.screen();
    session.send(kDown + c.keys);
    awaitEnd(session.pid());
    EXPECT_TRUE(sameAttributes(session.attributes(), freshAttributes()));
    EXPECT_EQ(session.wait(), 2);
    EXPECT_EQ(session.err(), c.err);
    std::vector<std::string> writes = session.writes();
    auto blank =
        std::find(writes.begin(), writes.end(), times(7, UP + CL) + CL + NL);
    ASSERT_NE(blank, writes.end());
    EXPECT_NE(std::find(blank, writes.end(), kShow), writes.end());
  }
}

TEST_F(PickModeTest, FirstRunOffersTheHomeDirectory) {
  PtySession session(sandbox_, {});
  ASSERT_TRUE(session.waitFor(sandbox_.home())) << session.screen();
  session.send("\r");
  EXPECT_EQ(session.wait(), 0) << session.err();
  EXPECT_EQ(session.err(), sandbox_.home() + "\n");
  std::vector<std::string> writes = session.writes();
  ASSERT_GE(writes.size(), 2u);
  EXPECT_EQ(writes[1], frame({activeRow(" ", sandbox_.home())}, true));
}

// `cd x; cd y; cd z; cd y` as quick as a script: the recordings share a
// second, and the list in y must still offer z first.
TEST_F(PickModeTest, QuickRecordingsListNewestFirst) {
  const std::string x = sandbox_.makeDir("x");
  const std::string y = sandbox_.makeDir("y");
  const std::string z = sandbox_.makeDir("z");
  for (const std::string& dir : {x, y, z, y}) {
    RunOptions options;
    options.args = {"-add"};
    options.cwd = dir;
    ASSERT_EQ(sandbox_.run(options).status, 0);
  }
  RunOptions options;
  options.cwd = y;
  PtySession session(sandbox_, options);
  ASSERT_TRUE(session.waitFor(x)) << session.screen();
  session.send("\r");
  EXPECT_EQ(session.wait(), 0) << session.err();
  EXPECT_EQ(session.err(), z + "\n");
  std::vector<std::string> writes = session.writes();
  ASSERT_GE(writes.size(), 2u);
  EXPECT_EQ(writes[1], frame({activeRow(" ", z), "    " + x}, true));
}

// Pick mode has no use for the working directory, so a directory that is
// gone or cannot be searched, the very place a user wants out of, still
// shows the picker and returns the choice.
TEST_F(PickModeTest, WorksFromARemovedDirectory) {
  seedSeven();
  RunOptions options;
  options.cwd = sandbox_.makeDir("doomed");
  PtySession session(
      sandbox_, options,
      {"sh", "-c", "rmdir \"$PWD\" && exec \"$0\"", RILK_BINARY});
  ASSERT_TRUE(session.waitFor("/p5")) << session.screen() << session.err();
  session.send("j\r");
  EXPECT_EQ(session.wait(), 0) << session.err();
  EXPECT_EQ(session.err(), "/p2\n");
}

TEST_F(PickModeTest, WorksFromAnUnsearchableDirectory) {
  if (!isRoot()) GTEST_SKIP() << "switching to a plain uid needs root";
  seedSeven();
  ASSERT_EQ(::chown(sandbox_.home().c_str(), kPlainUid, kPlainUid), 0);
  ASSERT_EQ(::chown(sandbox_.dbFile().c_str(), kPlainUid, kPlainUid), 0);
  RunOptions options;
  options.cwd = sandbox_.makeDir("closed");
  ASSERT_EQ(::chmod(options.cwd.c_str(), 0), 0);
  options.as_plain_user = true;
  PtySession session(sandbox_, options, 80, 24, /*log_writes=*/false);
  ASSERT_TRUE(session.waitFor("/p5")) << session.screen() << session.err();
  session.send("jj\r");
  EXPECT_EQ(session.wait(), 0) << session.err();
  EXPECT_EQ(session.err(), "/p3\n");
  ::chmod(options.cwd.c_str(), 0755);
}

TEST_F(PickModeTest, UnusualEntriesAreShownSafelyAndReturnedExactly) {
  const std::string quoted = "/tmp/a b 'c' \"d\"\nnext line";
  const std::string escape = "/tmp/\x1b[31mred\x1b]0;title\x07\n";
  seed({"/newest", quoted, escape});
  PtySession session(sandbox_, {});
  ASSERT_TRUE(session.waitFor("next line")) << session.screen();
  const std::string screen = session.screen();
  EXPECT_NE(screen.find("\x1b[4m/tmp/a b 'c' \"d\"␊next line\x1b[0m"),
            std::string::npos);
  EXPECT_NE(screen.find("    /tmp/␛[31mred␛]0;title␇␊"), std::string::npos);
  EXPECT_EQ(screen.find("\x1b[31m"), std::string::npos);
  EXPECT_EQ(screen.find("\x1b]0;"), std::string::npos);
  session.send("\r");
  EXPECT_EQ(session.wait(), 0);
  EXPECT_EQ(session.err(), quoted + "\n");

  PtySession second(sandbox_, {});
  ASSERT_TRUE(second.waitFor("next line")) << second.screen();
  second.send("j\r");
  EXPECT_EQ(second.wait(), 0);
  EXPECT_EQ(second.err(), escape + "\n");

  // A bare rilk at a prompt: the result line goes to the terminal, which
  // must not obey the name's sequences.
  PtySession on_terminal(sandbox_, {},
                         {"sh", "-c", "exec \"$0\" 2>&1", RILK_BINARY});
  ASSERT_TRUE(on_terminal.waitFor("next line")) << on_terminal.screen();
  on_terminal.send("j\r");
  EXPECT_EQ(on_terminal.wait(), 0);
  EXPECT_EQ(stderrWrites(on_terminal),
            std::vector<std::string>{"/tmp/␛[31mred␛]0;title␇␊\n"});
  EXPECT_EQ(on_terminal.screen().find("\x1b[31m"), std::string::npos);
  EXPECT_EQ(on_terminal.screen().find("\x1b]0;"), std::string::npos);
}

// The result line is the answer: when it cannot be written, the run fails
// (its report attempted on standard error too) rather than tell of a
// choice that nobody got. A reader that has gone ends the run by SIGPIPE.
TEST_F(PickModeTest, ResultLineThatCannotBeWrittenFailsTheRun) {
  const struct {
    const char* name;
    std::string script;
    std::string err;  // what the session's standard error receives
    std::vector<std::string> attempted;
    std::string ready = "";  // on the terminal before Return
  } cases[] = {
      {"a full disk",
       "exec \"$0\" 2>/dev/full",
       "",
       {"/p1\n", "panic: write /dev/stderr: no space left on device\n"}},
      {"standard error closed",
       "exec \"$0\" 2>&-",
       "",
       {"/p1\n", "panic: write /dev/stderr: bad file descriptor\n"}},
      {"a reader that has gone",
       "exec 3>&1 4>&2; { \"$0\" 2>&1 >&3 3>&- 4>&-; echo \"status $?\" >&4; } "
       "| { exec <&-; echo reader gone >&3; }",
       "status " + std::to_string(128 + SIGPIPE) + "\n",
       {"/p1\n"},
       "reader gone"},
  };
  seedSeven();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session(sandbox_, {}, {"sh", "-c", c.script, RILK_BINARY});
    ASSERT_TRUE(session.waitFor("/p5")) << session.screen();
    ASSERT_TRUE(session.waitFor(c.ready)) << session.screen();
    session.send("\r");
    EXPECT_EQ(session.wait(), c.err.empty() ? 2 : 0);
    EXPECT_EQ(session.err(), c.err);
    EXPECT_EQ(stderrWrites(session), c.attempted);
  }
}

TEST_F(PickModeTest, LongEntryIsCutToTheScreenAndFramesStayInPlace) {
  const std::string tail = "/the-end-of-it";
  const std::string long_dir = "/" + std::string(185, 'x') + tail;
  ASSERT_EQ(long_dir.size(), 200u);
  seed({"/newest", "/p1", long_dir, "/p3"});
  const std::string shown = "…" + long_dir.substr(200 - 74);

  // The bytes: fitted to 80 columns, 75 for the entry.
  {
    PtySession session(sandbox_, {});
    ASSERT_TRUE(session.waitFor(tail)) << session.screen();
    session.send("\x03");
    EXPECT_EQ(session.wait(), 2);
    std::vector<std::string> writes = session.writes();
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes[1],
              frame({activeRow(" ", "/p1"), "    " + shown, "    /p3"}, true));
  }

  // The screen of a real terminal emulator after two redraws.
  if (::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  TmuxPane pane(sandbox_, 80, 24);
  pane.await("/p3");
  pane.sendKeys({"Down", "Down"});
  const std::string want =
      "Use the arrow keys to navigate: ↓ ↑ → ←\n"
      "? Pick a directory:\n"
      "    /p1\n"
      "    " +
      shown +
      "\n"
      "  ▸ /p3\n";
  std::string p = pane.await("▸ /p3");
  EXPECT_EQ(p.substr(0, want.size()), want) << p;
  EXPECT_EQ(p.find_first_not_of('\n', want.size()), std::string::npos) << p;
}

// On narrow screens every line of the frame is cut to fit, wide characters
// counted as two columns, so no line wraps and each frame lands exactly on
// the one before: one frame on screen after several keys, and nothing of
// it left after Ctrl-C.
TEST_F(PickModeTest, NarrowScreensShowExactlyOneFrame) {
  if (::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  const std::string fullwidth = "/ＡＢＣＤＥＦＧＨＩＪＫＬＭ";
  const std::string emoji = "/😀😀😀😀😀😀😀😀😀😀😀😀😀";
  seed({"/newest", "/p1", fullwidth, "/p3", emoji, "/p5", "/p6", "/p7"});
  const struct {
    int columns;
    std::vector<std::string> frame;
  } cases[] = {
      {30,
       {"Use the arrow keys to naviga…", "? Pick a directory:", "    /p1",
        "  ▸ …ＢＣＤＥＦＧＨＩＪＫＬＭ", "    /p3", "    …😀😀😀😀😀😀😀😀😀😀😀😀",
        "↓   /p5"}},
      {12,
       {"Use the ar…", "? Pick a d…", "    /p1", "  ▸ …ＫＬＭ", "    /p3",
        "    …😀😀😀", "↓   /p5"}},
  };
  const int kRows = 24;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " columns");
    TmuxPane pane(sandbox_, c.columns, kRows);
    pane.await("/p5");
    pane.sendKeys({"j", "j", "k"});
    std::string want;
    for (const std::string& line : c.frame) want += line + "\n";
    want += std::string(kRows - c.frame.size(), '\n');
    EXPECT_EQ(pane.awaitUntil([&](const std::string& p) { return p == want; }),
              want);

    pane.sendKeys({"C-c"});
    want = "\npanic: ^C\n" + std::string(kRows - 2, '\n');
    EXPECT_EQ(pane.awaitUntil([&](const std::string& p) { return p == want; }),
              want);
  }
}

// SOFT HYPHEN and the prepended concatenation marks are format characters
// that terminals draw one column wide: a name of a few dozen of them is cut
// like any other, and the frames stay in place.
TEST_F(PickModeTest, FormatCharactersDrawnWideAreFitted) {
  if (::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  const std::string soft_hyphen = "\u00ad";
  const std::string number_sign = "\u0600";
  seed({"/newest", "/p1", "/" + times(40, soft_hyphen),
        "/" + times(40, number_sign), "/p4"});
  const int kColumns = 30, kRows = 24;
  TmuxPane pane(sandbox_, kColumns, kRows);
  pane.await("/p4");
  pane.sendKeys({"j", "j", "k"});
  std::string want = "Use the arrow keys to naviga…\n? Pick a directory:\n"
                     "    /p1\n"
                     "  ▸ …" + times(24, soft_hyphen) + "\n"
                     "    …" + times(24, number_sign) + "\n"
                     "    /p4\n";
  want += std::string(kRows - 6, '\n');
  EXPECT_EQ(pane.awaitUntil([&](const std::string& p) { return p == want; }),
            want);
}

TEST_F(PickModeTest, TerminationSignalGivesTheTerminalBack) {
  seedSeven();
  PtySession session(sandbox_, {});
  ASSERT_TRUE(session.waitFor("/p5")) << session.screen();
  const size_t up = session.screen().size();
  ::kill(session.pid(), SIGTERM);
  awaitEnd(session.pid());
  EXPECT_TRUE(sameAttributes(session.attributes(), freshAttributes()));
  EXPECT_EQ(session.wait(), 128 + SIGTERM);
  EXPECT_NE(session.screen().find(kShow, up), std::string::npos);
  EXPECT_EQ(session.err(), "");
}

// A terminal that takes no more output (a stalled connection, a paused
// terminal) leaves rilk blocked in the write of a frame; a termination signal
// must still end it at once, and give the terminal mode back. A reader that
// has stalled leaves a little room in the terminal's buffers now and then; a
// paused one leaves none.
TEST_F(PickModeTest, TerminationSignalEndsARunBlockedOnItsOutput) {
  seedSeven();
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "stalled");
    PtySession session(sandbox_, {});
    ASSERT_TRUE(session.waitFor("/p5")) << session.screen();
    // From here on nobody reads the terminal. Each 'j' draws a frame, so
    // rilk blocks writing one and stops taking keys; once the keyboard has
    // been refused for a while, it is blocked.
    if (paused) session.pauseOutput();
    const std::string keys(4096, 'j');
    auto refused_since = std::chrono::steady_clock::now();
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      if (session.offer(keys) > 0) {
        refused_since = now;
      } else if (now - refused_since > std::chrono::milliseconds(300)) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(::kill(session.pid(), SIGTERM), 0);
    ASSERT_TRUE(endsWithin(session.pid(), 1000));
    EXPECT_TRUE(sameAttributes(session.attributes(), freshAttributes()));
    EXPECT_EQ(session.wait(), 128 + SIGTERM);
  }
}

// The restoring handlers are in place before the cursor is hidden and before
// raw mode is entered, so a signal at any moment gives the terminal back.
TEST_F(PickModeTest, RestoringHandlersComeBeforeTheTerminalChanges) {
  seedSeven();
  PtySession session(sandbox_, {});
  ASSERT_TRUE(session.waitFor("/p5")) << session.screen();
  session.send("\r");
  ASSERT_EQ(session.wait(), 0);
  const std::vector<std::string> calls = session.calls();
  auto first = [&](const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) - calls.begin();
  };
  const auto hide = first("write " + kHide);
  const auto raw = first("tcsetattr");
  ASSERT_LT(hide, std::ssize(calls));
  ASSERT_LT(raw, std::ssize(calls));
  for (int sig :
       {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU}) {
    SCOPED_TRACE(sig);
    const auto installed = first("sigaction " + std::to_string(sig));
    EXPECT_LT(installed, hide);
    EXPECT_LT(installed, raw);
  }
}

// With standard output in a pipe whose reader has gone, rilk dies by the
// broken pipe, as it must, with the terminal mode given back.
TEST_F(PickModeTest, BrokenPipeGivesTheTerminalBack) {
  seedSeven();
  PtySession session(
      sandbox_, {},
      {"sh", "-c", "{ \"$0\"; echo \"status $?\" >&2; } | head -c 100",
       RILK_BINARY});
  ASSERT_TRUE(session.waitFor("Use the arrow keys")) << session.screen();
  // Keys make rilk write again, now into the broken pipe.
  for (int i = 0; i < 200 && !endsWithin(session.pid(), 20); ++i) {
    session.send("j");
  }
  awaitEnd(session.pid());
  EXPECT_TRUE(sameAttributes(session.attributes(), freshAttributes()));
  EXPECT_EQ(session.wait(), 0);
  EXPECT_EQ(session.err(), "status " + std::to_string(128 + SIGPIPE) + "\n");
}

// A stopped picker gives the terminal back to the shell with the cursor
// shown, whether it stops itself (Ctrl-Z), is stopped (SIGTSTP) or stops for
// touching the terminal from the background (rilk &). Brought to the
// foreground with fg, it takes raw mode and hides the cursor again, draws its
// frame and goes on with the keys. The shell runs the job under job control,
// as an interactive one does.
TEST_F(PickModeTest, StoppedPickerGivesTheTerminalBack) {
  enum class Stop { kKey, kSignal, kBackground };
  const std::string kForeground =
      "set -m; \"$0\"; echo \"stopped $?\"; read line; fg; echo \"ended $?\"";
  const std::string kBackground =
      "set -m; \"$0\" & read line; fg; echo \"ended $?\"";
  seedSeven();
  for (Stop stop : {Stop::kKey, Stop::kSignal, Stop::kBackground}) {
    SCOPED_TRACE(static_cast<int>(stop));
    const bool background = stop == Stop::kBackground;
    PtySession session(
        sandbox_, {},
        {"sh", "-c", background ? kBackground : kForeground, RILK_BINARY});
    // In the background rilk hides the cursor and stops as it enters raw
    // mode, before its first frame.
    ASSERT_TRUE(session.waitFor(background ? kHide : "/p5"))
        << session.screen();
    const size_t before_stop =
        background ? session.screen().find(kHide) + kHide.size()
                   : session.screen().size();
    if (stop == Stop::kKey) session.send("\x1a");
    if (stop == Stop::kSignal) {
      ASSERT_EQ(::kill(-session.foreground(), SIGTSTP), 0);
    }
    ASSERT_TRUE(session.waitFor(kShow, before_stop)) << session.screen();
    if (!background) {
      ASSERT_TRUE(session.waitFor("stopped " + std::to_string(128 + SIGTSTP),
                                  before_stop))
          << session.screen();
    }
    const std::string stopped = session.screen().substr(before_stop);
    EXPECT_TRUE(sameAttributes(session.attributes(), freshAttributes()));
    EXPECT_EQ(stopped.find(kHide), std::string::npos)
        << testing::PrintToString(stopped);

    const size_t before_fg = session.screen().size();
    session.send("\n");
    ASSERT_TRUE(session.waitFor(kHide, before_fg)) << session.screen();
    const size_t hidden = session.screen().find(kHide, before_fg);
    ASSERT_TRUE(session.waitFor("/p5", hidden)) << session.screen();
    session.send(kDown);
    ASSERT_TRUE(session.waitFor(activeRow(" ", "/p2"), hidden))
        << session.screen();
    session.send("\r");
    EXPECT_EQ(session.wait(), 0);
    EXPECT_NE(session.screen().find("ended 0", hidden), std::string::npos);
    EXPECT_EQ(session.err(), "/p2\n");
  }
}

// Stopped from outside, continued, and stopped again: the handler that gave
// the terminal back the first time is in place for the second.
TEST_F(PickModeTest, SecondStopGivesTheTerminalBackAgain) {
  const std::string kTwice =
      "set -m; \"$0\"; echo \"stopped $?\"; read line; fg; "
      "echo \"again $?\"; read line; fg; echo \"ended $?\"";
  seedSeven();
  PtySession session(sandbox_, {}, {"sh", "-c", kTwice, RILK_BINARY});
  ASSERT_TRUE(session.waitFor("/p5")) << session.screen();
  for (const std::string stopped : {"stopped ", "again "}) {
    SCOPED_TRACE(stopped);
    const size_t before_stop = session.screen().size();
    ASSERT_TRUE(awaitSleeping(session.foreground()));
    ASSERT_EQ(::kill(-session.foreground(), SIGTSTP), 0);
    ASSERT_TRUE(session.waitFor(stopped + std::to_string(128 + SIGTSTP),
                                before_stop))
        << session.screen();
    EXPECT_TRUE(sameAttributes(session.attributes(), freshAttributes()));
    EXPECT_NE(session.screen().find(kShow, before_stop), std::string::npos);

    const size_t before_fg = session.screen().size();
    session.send("\n");
    ASSERT_TRUE(session.waitFor(kHide, before_fg)) << session.screen();
    ASSERT_TRUE(session.waitFor("/p5", before_fg)) << session.screen();
  }
  session.send(kDown + "\r");
  EXPECT_EQ(session.wait(), 0);
  EXPECT_NE(session.screen().find("ended 0"), std::string::npos);
  EXPECT_EQ(session.err(), "/p2\n");
}

// With the stop signal ignored, as the shell files run rilk, neither
// Ctrl-Z nor a SIGTSTP from outside stops it: the picker goes on with the
// keys, and Ctrl-Z only redraws its line.
TEST_F(PickModeTest, IgnoredStopSignalStaysIgnored) {
  seedSeven();
  // Under job control, as in an interactive shell: a stop that is not
  // ignored would stop the job, and the shell would report it.
  PtySession session(
      sandbox_, {},
      {"sh", "-c", "set -m; trap '' TSTP; \"$0\"; echo \"ended $?\"",
       RILK_BINARY});
  ASSERT_TRUE(session.waitFor("/p5")) << session.screen();
  const size_t before_key = session.screen().size();
  session.send("\x1a");
  ASSERT_TRUE(session.waitFor(kHide, before_key)) << session.screen();
  ASSERT_EQ(::kill(-session.foreground(), SIGTSTP), 0);
  const size_t before_down = session.screen().size();
  session.send(kDown);
  ASSERT_TRUE(session.waitFor(activeRow(" ", "/p2"), before_down))
      << session.screen();
  session.send("\r");
  EXPECT_EQ(session.wait(), 0);
  EXPECT_NE(session.screen().find("ended 0"), std::string::npos)
      << session.screen();
  EXPECT_EQ(session.err(), "/p2\n");
}

}  // namespace
}  // namespace rilk::test
