#include "terminal/edit_line.h"

#include <gtest/gtest.h>

#include <string>

namespace rilk {
namespace {

EditLine codes(const std::u32string& text) {
  return EditLine(text.begin(), text.end());
}

// A line with its cursor and the killed text, as the editor holds them.
struct State {
  std::u32string line;
  int cursor;
  std::u32string killed;
};

LineEditor editorIn(const State& state) {
  LineEditor edit;
  if (!state.killed.empty()) {
    edit.assign(codes(state.killed), 0);
    edit.killToEnd();
  }
  edit.assign(codes(state.line), state.cursor);
  return edit;
}

// W is a wide code point (two columns), Z a zero-width one: both count as
// one code point for the cursor and the word rules.
constexpr char32_t W = U'\u4e16';
constexpr char32_t Z = U'\u0301';

TEST(LineEditorTest, EditingKeys) {
  struct Case {
    State before;
    KeyCode key;
    State after;
    bool handled = true;
  };
  const std::u32string w2 = {W, W};
  const std::u32string ez = {U'e', Z};
  // clang-format off
  const Case cases[] = {
      // Moves, at both ends and in between.
      {{U"ab", 1, U""}, key::kHome, {U"ab", 0, U""}},
      {{U"", 0, U""}, key::kHome, {U"", 0, U""}},
      {{U"ab", 0, U""}, key::kLeft, {U"ab", 0, U""}},
      {{w2, 2, U""}, key::kLeft, {w2, 1, U""}},
      {{U"ab", 0, U""}, key::kEnd, {U"ab", 2, U""}},
      {{U"", 0, U""}, key::kEnd, {U"", 0, U""}},
      {{U"ab", 2, U""}, key::kRight, {U"ab", 2, U""}},
      {{ez, 1, U""}, key::kRight, {ez, 2, U""}},
      // Word moves: words are runs of code points other than the space.
      {{U"ab cd", 5, U""}, key::kWordLeft, {U"ab cd", 3, U""}},
      {{U"ab  cd", 4, U""}, key::kWordLeft, {U"ab  cd", 0, U""}},
      {{U"ab", 0, U""}, key::kWordLeft, {U"ab", 0, U""}},
      {{U"ab cd", 0, U""}, key::kWordRight, {U"ab cd", 2, U""}},
      {{U"ab cd", 2, U""}, key::kWordRight, {U"ab cd", 5, U""}},
      {{U"", 0, U""}, key::kWordRight, {U"", 0, U""}},
      // The kill keys keep what they remove; with nothing to remove the
      // killed text stays.
      {{U"ab cd", 2, U"x"}, key::kKillToEnd, {U"ab", 2, U" cd"}},
      {{U"ab", 2, U"x"}, key::kKillToEnd, {U"ab", 2, U"x"}},
      {{U"ab cd", 3, U""}, key::kKillToStart, {U"cd", 0, U"ab "}},
      {{U"ab", 0, U"x"}, key::kKillToStart, {U"ab", 0, U"x"}},
      {{U"", 0, U""}, key::kKillToStart, {U"", 0, U""}},
      // Transpose needs two code points and one before the cursor.
      {{U"ab", 2, U""}, key::kTranspose, {U"ba", 2, U""}},
      {{U"abc", 1, U""}, key::kTranspose, {U"bac", 2, U""}},
      {{U"abc", 0, U""}, key::kTranspose, {U"abc", 0, U""}},
      {{U"a", 1, U""}, key::kTranspose, {U"a", 1, U""}},
      {{{W, Z}, 2, U""}, key::kTranspose, {{Z, W}, 2, U""}},
      // The word deletes keep nothing.
      {{U"ab cd", 5, U"x"}, key::kDeleteWordBackward, {U"ab ", 3, U"x"}},
      {{U"ab  ", 4, U""}, key::kMetaDeleteWordBackward, {U"", 0, U""}},
      {{U"ab", 0, U""}, key::kDeleteWordBackward, {U"ab", 0, U""}},
      {{U"ab cd", 0, U""}, key::kDeleteWord, {U" cd", 0, U""}},
      {{U"ab cd", 2, U""}, key::kDeleteWord, {U"ab", 2, U""}},
      {{U"ab", 2, U""}, key::kDeleteWord, {U"ab", 2, U""}},
      // Yank inserts the killed text, which stays; an empty one inserts
      // nothing.
      {{U"ab", 1, U"xy"}, key::kYank, {U"axyb", 3, U"xy"}},
      {{U"ab", 1, U""}, key::kYank, {U"ab", 1, U""}},
      // Backspace takes the code point before the cursor, End of input the
      // one at it.
      {{U"ab", 1, U""}, key::kBackspace, {U"b", 0, U""}},
      {{w2, 2, U""}, key::kDelete, {{W}, 1, U""}},
      {{U"ab", 0, U""}, key::kBackspace, {U"ab", 0, U""}},
      {{U"", 0, U""}, key::kDelete, {U"", 0, U""}},
      {{ez, 0, U""}, key::kEndOfInput, {{Z}, 0, U""}},
      {{U"ab", 2, U""}, key::kEndOfInput, {U"ab", 2, U""}},
      // Tab and the Characters are inserted at the cursor.
      {{U"ab", 1, U""}, key::kTab, {U"a\tb", 2, U""}},
      {{U"ab", 1, U""}, 'x', {U"axb", 2, U""}},
      {{U"", 0, U""}, W, {{W}, 1, U""}},
      {{U"e", 1, U""}, Z, {ez, 2, U""}},
      {{U"", 0, U""}, key::kMetaTranspose, {{static_cast<char32_t>(-5)}, 1, U""}},
      // Keys the console handles itself change nothing here.
      {{U"ab", 1, U"x"}, key::kEnter, {U"ab", 1, U"x"}, false},
      {{U"ab", 1, U""}, key::kUp, {U"ab", 1, U""}, false},
      {{U"ab", 1, U""}, key::kSuspend, {U"ab", 1, U""}, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.key) + " on " +
                 testing::PrintToString(codes(c.before.line)) + " at " +
                 std::to_string(c.before.cursor));
    LineEditor edit = editorIn(c.before);
    EXPECT_EQ(edit.apply(c.key), c.handled);
    EXPECT_EQ(edit.line(), codes(c.after.line));
    EXPECT_EQ(edit.cursor(), c.after.cursor);
    EXPECT_EQ(edit.killed(), codes(c.after.killed));
  }
}

TEST(LineEditorTest, AssignClampsAndTakeEmpties) {
  LineEditor edit;
  edit.assign(codes(U"abc"), 7);
  EXPECT_EQ(edit.cursor(), 3);
  edit.assign(codes(U"abc"), -1);
  EXPECT_EQ(edit.cursor(), 0);
  EXPECT_EQ(edit.take(), codes(U"abc"));
  EXPECT_EQ(edit.line(), EditLine{});
  EXPECT_EQ(edit.cursor(), 0);
}

}  // namespace
}  // namespace rilk
