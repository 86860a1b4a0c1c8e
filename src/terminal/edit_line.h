// LineEditor holds the console's edit line: its code points, the cursor
// (an insertion point counted in code points, 0 to the line's length) and
// the last killed text, with one function for each editing key. It does no
// I/O: the console draws the line around each change.
//
// Words are runs of code points other than the space. Home, Left, End and
// Right move to the start, one code point left, to the end and one code
// point right; the word moves go to the start of the word before the cursor
// and to the end of the word after it. Kill to end and Kill to start keep
// what they remove as the killed text, which Yank inserts at the cursor;
// the word deletes keep nothing. Transpose swaps the two code points before
// the cursor at the end of the line, and elsewhere the one before the
// cursor with the one at it, moving past them. Backspace removes the code
// point before the cursor, End of input the one at it.
//
// A LineEditor belongs to one console and is used from one thread.
#ifndef RILK_TERMINAL_EDIT_LINE_H_
#define RILK_TERMINAL_EDIT_LINE_H_

#include <span>
#include <vector>

#include "terminal/keys.h"

namespace rilk {

using EditLine = std::vector<KeyCode>;

class LineEditor {
 public:
  const EditLine& line() const { return line_; }
  int cursor() const { return cursor_; }
  const EditLine& killed() const { return killed_; }
  int length() const { return static_cast<int>(line_.size()); }
  bool atEnd() const { return cursor_ == length(); }
  std::span<const KeyCode> beforeCursor() const {
    return std::span<const KeyCode>(line_).first(cursor_);
  }

  // Puts `line` in place, with the cursor clamped into it.
  void assign(EditLine line, int cursor);
  // The line's content; the line is left empty with the cursor at 0.
  EditLine take();

  // Applies an editing key: the moves, kills, deletes, Transpose, Yank,
  // Backspace (8 and 127), End of input, Tab and every Character (inserted
  // at the cursor). False, changing nothing, for any other key.
  bool apply(KeyCode code);

  void insert(std::span<const KeyCode> codes);
  void home();
  void left();
  void end();
  void right();
  void wordLeft();
  void wordRight();
  void killToEnd();
  void killToStart();
  void transpose();
  void deleteWordBackward();
  void deleteWord();
  void yank();
  void backspace();
  void deleteForward();

 private:
  int wordStartBefore(int pos) const;
  int wordEndAfter(int pos) const;
  void removeRange(int from, int to);

  EditLine line_;
  int cursor_ = 0;
  EditLine killed_;
};

}  // namespace rilk

#endif  // RILK_TERMINAL_EDIT_LINE_H_
