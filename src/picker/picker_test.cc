#include "picker/picker.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "picker/display.h"
#include "screen.h"
#include "terminal/console.h"

namespace rilk {
namespace {

using namespace test::screen;

// Stands in for the terminal: each read calls the key callback with 0, then
// with its keys, and returns its result. Writes, reads and closes are logged
// in one sequence so that their order shows.
class FakeConsole : public Console {
 public:
  struct Read {
    std::vector<KeyCode> keys;
    ReadResult result;
  };
  std::vector<Read> reads;
  std::vector<std::string> log;
  std::vector<KeyReply> replies;
  int screen_width = 80;
  std::function<void(KeyCode)> before_key;  // may change the width

  void setKeyCallback(KeyCallback callback) override {
    callback_ = std::move(callback);
  }
  ReadResult read() override {
    log.emplace_back("<read>");
    if (next_read_ == reads.size()) {
      ADD_FAILURE() << "read after the last scripted one";
      return {"", consoleEof()};
    }
    const Read& r = reads[next_read_++];
    callback_({}, 0, key::kNone);
    for (KeyCode code : r.keys) {
      if (before_key) before_key(code);
      replies.push_back(callback_({}, 0, code));
    }
    return r.result;
  }
  WriteResult write(std::string_view bytes) override {
    log.emplace_back(bytes);
    return {bytes.size(), Error()};
  }
  int width() override { return screen_width; }
  void hideCursor() override { log.emplace_back("\x1b[?25l"); }
  void showCursor() override { log.emplace_back("\x1b[?25h"); }
  Error close() override {
    log.emplace_back("<close>");
    return Error();
  }

 private:
  KeyCallback callback_;
  size_t next_read_ = 0;
};

std::vector<std::string> dirs(int n) {
  std::vector<std::string> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) out.push_back("/d" + std::to_string(i));
  return out;
}

// ---- movements -----------------------------------------------------------

struct Step {
  std::vector<KeyCode> keys;
  int cursor;
  int window_start;
  const char* first_marker;  // page marker of the first item row
  const char* last_marker;   // and of the last
};

struct MoveCase {
  const char* name;
  int count;
  std::vector<Step> steps;  // each starts from the state the one before left
};

const KeyCode D = key::kDown, U = key::kUp, L = key::kLeft, R = key::kRight;

const MoveCase kMoveCases[] = {
    {"nine entries",
     9,
     {{{}, 0, 0, " ", "↓"},
      {{D, D, D, D, D}, 5, 1, "↑", "↓"},
      {{D, D, D}, 8, 4, "↑", " "},
      {{D}, 8, 4, "↑", " "},
      {{L}, 0, 0, " ", "↓"},
      {{R}, 4, 4, "↑", " "},
      {{R}, 8, 4, "↑", " "},
      {{R}, 8, 4, "↑", " "},
      {{U, U, U, U}, 4, 4, "↑", " "},
      {{U}, 3, 3, "↑", "↓"}}},
    {"one entry", 1, {{{}, 0, 0, " ", " "}, {{U, D, L, R}, 0, 0, " ", " "}}},
    {"five entries",
     5,
     {{{}, 0, 0, " ", " "},
      {{D, D, D, D, D}, 4, 0, " ", " "},
      {{L}, 0, 0, " ", " "},
      {{R}, 4, 0, " ", " "},
      {{U, U, R}, 2, 0, " ", " "}}},
    {"six entries",
     6,
     {{{}, 0, 0, " ", "↓"},
      {{D, D, D, D, D}, 5, 1, "↑", " "},
      {{L}, 0, 0, " ", "↓"},
      {{R}, 1, 1, "↑", " "},
      {{R}, 5, 1, "↑", " "}}},
    {"fewer than five: Right goes to the last only from the first",
     3,
     {{{R}, 2, 0, " ", " "},
      {{U}, 1, 0, " ", " "},
      {{R}, 1, 0, " ", " "},
      {{L}, 0, 0, " ", " "},
      {{U}, 0, 0, " ", " "}}},
    // Paging down an empty list once set the cursor to count - 1, that is
    // -1, and a following Up the window start too; the next frame then read
    // entries[-1]. The frame of an empty list ends with "No results".
    {"empty list: nothing moves",
     0,
     {{{R}, 0, 0, "", "No results"},
      {{U}, 0, 0, "", "No results"},
      {{R, U, D, L, U}, 0, 0, "", "No results"},
      {{R, R, U, U}, 0, 0, "", "No results"}}},
    {"other keys change nothing",
     9,
     {{{D, D, D, D, D}, 5, 1, "↑", "↓"},
      {{'/', key::kBackspace, key::kDelete, 'x', 'J', key::kEnd, key::kHome,
        key::kNone},
       5,
       1,
       "↑",
       "↓"}}},
};

KeyCode letterFor(KeyCode code) {
  switch (code) {
    case key::kDown:
      return 'j';
    case key::kUp:
      return 'k';
    case key::kLeft:
      return 'h';
    case key::kRight:
      return 'l';
    default:
      return code;
  }
}

// The index of the one line that shows the active-row marker, -1 if none.
int activeLine(const std::vector<std::string>& lines) {
  int found = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("▸") == std::string::npos) continue;
    if (found >= 0) return -2;  // two active rows
    found = static_cast<int>(i);
  }
  return found;
}

TEST(PickerStateTest, Movements) {
  for (bool letters : {false, true}) {
    for (const MoveCase& c : kMoveCases) {
      SCOPED_TRACE(std::string(c.name) + (letters ? " (j/k/h/l)" : ""));
      const std::vector<std::string> entries = dirs(c.count);
      PickerState state = PickerState::place(c.count, 0, 0);
      for (size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const Step& step = c.steps[i];
        for (KeyCode code : step.keys) {
          state.applyKey(letters ? letterFor(code) : code);
        }
        EXPECT_EQ(state.cursor, step.cursor);
        EXPECT_EQ(state.window_start, step.window_start);
        ShownEntries shown(entries);
        std::vector<std::string> lines = frameLines("x", shown, state, 80);
        const size_t rows = std::min(c.count - step.window_start, kWindowSize);
        // An empty list shows a blank line and "No results" for its rows.
        ASSERT_EQ(lines.size(), rows == 0 ? 4 : 2 + rows);
        EXPECT_TRUE(lines[2].starts_with(step.first_marker)) << lines[2];
        EXPECT_TRUE(lines.back().starts_with(step.last_marker)) << lines.back();
        // The active row is the one under the cursor; an empty list has none.
        EXPECT_EQ(activeLine(lines),
                  c.count == 0 ? -1 : 2 + step.cursor - step.window_start);
      }
    }
  }
}

TEST(PickerStateTest, PlaceClampsCursorAndWindow) {
  struct {
    int count, cursor, window_start, want_cursor, want_start;
  } cases[] = {
      {9, 0, 0, 0, 0}, {9, 12, 2, 8, 2}, {9, -3, -1, 0, 0},
      {9, 4, 6, 4, 4}, {0, 3, 3, 0, 0},  {9, 8, 4, 8, 4},
  };
  for (const auto& c : cases) {
    PickerState s = PickerState::place(c.count, c.cursor, c.window_start);
    EXPECT_EQ(s.cursor, c.want_cursor) << c.count << " " << c.cursor;
    EXPECT_EQ(s.window_start, c.want_start) << c.count << " " << c.cursor;
  }
}

// The help line, the label line and "No results" keep their start and
// leave the last column free; cut, the help line is one faint run.
TEST(FrameLinesTest, FixedLinesAreFittedToTheScreen) {
  const std::string mark = "\x1b[34m?\x1b[0m ";
  const struct {
    int width;
    std::string help, label, no_results;
  } cases[] = {
      {80, kHelp, kLabel, "No results"},
      {41, kHelp, kLabel, "No results"},
      {40, "\x1b[2mUse the arrow keys to navigate: ↓ ↑ → …\x1b[0m", kLabel,
       "No results"},
      {30, "\x1b[2mUse the arrow keys to naviga…\x1b[0m", kLabel, "No results"},
      {21, "\x1b[2mUse the arrow keys …\x1b[0m", kLabel, "No results"},
      {20, "\x1b[2mUse the arrow keys…\x1b[0m", mark + "Pick a directory…",
       "No results"},
      {12, "\x1b[2mUse the ar…\x1b[0m", mark + "Pick a d…", "No results"},
      {10, "\x1b[2mUse the …\x1b[0m", mark + "Pick a…", "No resul…"},
      {4, "\x1b[2mUs…\x1b[0m", mark + "…", "No…"},
      {3, "\x1b[2mU…\x1b[0m", mark + "…", "N…"},  // a budget below 0 is 0
      {0, kHelp, kLabel, "No results"},           // not fitted
      {-1, kHelp, kLabel, "No results"},
  };
  const std::vector<std::string> none;
  ShownEntries shown(none);
  for (const auto& c : cases) {
    SCOPED_TRACE("width " + std::to_string(c.width));
    const std::vector<std::string> want = {c.help, c.label, "", c.no_results};
    EXPECT_EQ(frameLines("Pick a directory", shown, PickerState::place(0, 0, 0),
                         c.width),
              want);
  }
}

TEST(StyledTest, AddsNoSecondReset) {
  EXPECT_EQ(styled(4, "/a"), "\x1b[4m/a\x1b[0m");
  EXPECT_EQ(styled(32, "\x1b[32m✔\x1b[0m"), "\x1b[32m\x1b[32m✔\x1b[0m");
  EXPECT_EQ(styled(2, ""), "\x1b[2m\x1b[0m");
}

// ---- a whole run on the fake console --------------------------------------

TEST(PickTest, StartFrameAndConfirm) {
  FakeConsole console;
  console.reads = {{{D, D, key::kInterrupt, key::kEndOfInput}, {"", Error()}}};
  PickResult result = pickOn(console, "Pick a directory",
                             {"/a", "/b", "/c", "/d", "/e", "/f"}, 0, 0);
  EXPECT_TRUE(result.error.ok());
  EXPECT_EQ(result.index, 2);
  EXPECT_EQ(result.text, "/c");

  const std::string first = CL + kHelp + NL + CL + kLabel + NL + CL +
                            "  \x1b[1m▸\x1b[0m \x1b[4m/a\x1b[0m" + NL + CL +
                            "    /b" + NL + CL + "    /c" + NL + CL + "    /d" +
                            NL + CL + "↓   /e" + NL;
  const std::string third = times(7, UP) + CL + kHelp + DN + CL + kLabel + DN +
                            CL + "    /a" + DN + CL + "    /b" + DN + CL +
                            "  \x1b[1m▸\x1b[0m \x1b[4m/c\x1b[0m" + DN + CL +
                            "    /d" + DN + CL + "↓   /e" + DN;
  const std::string last =
      times(7, UP + CL) + CL + "\x1b[32m\x1b[32m✔\x1b[0m \x1b[2m/c\x1b[0m" + NL;
  // Interrupt and End of input that do not end the read (the console's
  // history search) draw nothing.
  ASSERT_EQ(console.log.size(), 8u);
  EXPECT_EQ(console.log[0], "\x1b[?25l");
  EXPECT_EQ(console.log[1], "<read>");
  EXPECT_EQ(console.log[2], first);
  EXPECT_EQ(console.log[4], third);
  EXPECT_EQ(console.log[5], last);
  EXPECT_EQ(console.log[6], "\x1b[?25h");
  EXPECT_EQ(console.log[7], "<close>");
  for (const KeyReply& reply : console.replies) {
    EXPECT_TRUE(reply.line.empty());
    EXPECT_EQ(reply.cursor, 0);
    EXPECT_TRUE(reply.apply);
  }
}

TEST(PickTest, AbortsBlankTheAreaShowTheCursorAndClose) {
  struct {
    Error read_error;
    std::string want;
  } cases[] = {
      {consoleInterrupt(), "^C"},
      {consoleEof(), "^D"},
      // Told apart by their kind, not their words.
      {Error("Interrupt"), "Interrupt"},
      {Error("EOF"), "EOF"},
      {Error("read /dev/stdin: input/output error"),
       "read /dev/stdin: input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    FakeConsole console;
    console.reads = {{{D}, {"", c.read_error}}};
    PickResult result = pickOn(console, "Pick a directory", dirs(2), 0, 0);
    EXPECT_EQ(result.error.text(), c.want);
    EXPECT_EQ(result.index, 0);
    EXPECT_EQ(result.text, "");
    ASSERT_EQ(console.log.size(), 7u);
    EXPECT_EQ(console.log[4], times(4, UP + CL) + CL + NL);
    EXPECT_EQ(console.log[5], "\x1b[?25h");
    EXPECT_EQ(console.log[6], "<close>");
  }
}

TEST(PickTest, EnterOnAnEmptyListStartsANewRead) {
  FakeConsole console;
  console.reads = {{{}, {"", Error()}}, {{D}, {"", consoleEof()}}};
  PickResult result = pickOn(console, "Pick a directory", {}, 0, 0);
  EXPECT_EQ(result.error.text(), "^D");
  const std::vector<std::string> want = {
      "\x1b[?25l",
      "<read>",
      CL + kHelp + NL + CL + kLabel + NL + CL + NL + CL + "No results" + NL,
      "<read>",
      times(4, UP) + CL + kHelp + DN + CL + kLabel + DN + CL + DN + CL +
          "No results" + DN,
      times(4, UP) + CL + kHelp + DN + CL + kLabel + DN + CL + DN + CL +
          "No results" + DN,
      times(4, UP + CL) + CL + NL,
      "\x1b[?25h",
      "<close>",
  };
  EXPECT_EQ(console.log, want);
}

TEST(PickTest, EntriesAreShownSafelyFittedAndReturnedExactly) {
  const std::string evil = "/tmp/a\nb\x1b[0m";
  const std::string wide = "/home/u/" + std::string(40, 'y');
  FakeConsole console;
  console.screen_width = 20;
  console.before_key = [&](KeyCode) { console.screen_width = 12; };
  console.reads = {{{D}, {"", Error()}}};
  PickResult result = pickOn(console, "L", {wide, evil}, 0, 0);
  EXPECT_EQ(result.text, evil);
  EXPECT_EQ(result.index, 1);
  const std::string label = "\x1b[34m?\x1b[0m L: ";
  ASSERT_EQ(console.log.size(), 7u);
  EXPECT_EQ(console.log[2], CL + "\x1b[2mUse the arrow keys…\x1b[0m" + NL + CL +
                                label + NL + CL + "  \x1b[1m▸\x1b[0m \x1b[4m…" +
                                std::string(14, 'y') + "\x1b[0m" + NL + CL +
                                "    /tmp/a␊b␛[0m" + NL);
  // The width is read for every frame: the second one is narrower.
  EXPECT_EQ(console.log[3], UP + UP + UP + UP + CL +
                                "\x1b[2mUse the ar…\x1b[0m" + DN + CL + label +
                                DN + CL + "    …yyyyyy" + DN + CL +
                                "  \x1b[1m▸\x1b[0m \x1b[4m…␊b␛[0m\x1b[0m" + DN);
  EXPECT_EQ(console.log[4], times(4, UP + CL) + CL +
                                "\x1b[32m\x1b[32m✔\x1b[0m \x1b[2m…/a␊b␛[0m"
                                "\x1b[0m" +
                                NL);
}

}  // namespace
}  // namespace rilk
