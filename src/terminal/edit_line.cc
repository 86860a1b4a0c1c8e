#include "terminal/edit_line.h"

#include <algorithm>
#include <utility>

namespace rilk {

void LineEditor::assign(EditLine line, int cursor) {
  line_ = std::move(line);
  cursor_ = std::clamp(cursor, 0, length());
}

EditLine LineEditor::take() {
  EditLine content = std::move(line_);
  line_.clear();
  cursor_ = 0;
  return content;
}

bool LineEditor::apply(KeyCode code) {
  switch (code) {
    case key::kHome: home(); return true;
    case key::kLeft: left(); return true;
    case key::kEnd: end(); return true;
    case key::kRight: right(); return true;
    case key::kWordLeft: wordLeft(); return true;
    case key::kWordRight: wordRight(); return true;
    case key::kKillToEnd: killToEnd(); return true;
    case key::kKillToStart: killToStart(); return true;
    case key::kTranspose: transpose(); return true;
    case key::kDeleteWordBackward:
    case key::kMetaDeleteWordBackward: deleteWordBackward(); return true;
    case key::kDeleteWord: deleteWord(); return true;
    case key::kYank: yank(); return true;
    case key::kBackspace:
    case key::kDelete: backspace(); return true;
    case key::kEndOfInput: deleteForward(); return true;
    default:
      if (code != key::kTab && !isCharacterKey(code)) return false;
      insert(std::span<const KeyCode>(&code, 1));
      return true;
  }
}

void LineEditor::insert(std::span<const KeyCode> codes) {
  line_.insert(line_.begin() + cursor_, codes.begin(), codes.end());
  cursor_ += static_cast<int>(codes.size());
}

void LineEditor::home() { cursor_ = 0; }

void LineEditor::left() { cursor_ = std::max(cursor_ - 1, 0); }

void LineEditor::end() { cursor_ = length(); }

void LineEditor::right() { cursor_ = std::min(cursor_ + 1, length()); }

void LineEditor::wordLeft() { cursor_ = wordStartBefore(cursor_); }

void LineEditor::wordRight() { cursor_ = wordEndAfter(cursor_); }

void LineEditor::killToEnd() {
  if (atEnd()) return;
  killed_.assign(line_.begin() + cursor_, line_.end());
  removeRange(cursor_, length());
}

void LineEditor::killToStart() {
  if (cursor_ == 0) return;
  killed_.assign(line_.begin(), line_.begin() + cursor_);
  removeRange(0, cursor_);
}

void LineEditor::transpose() {
  if (length() < 2 || cursor_ == 0) return;
  if (atEnd()) {
    std::swap(line_[cursor_ - 2], line_[cursor_ - 1]);
  } else {
    std::swap(line_[cursor_ - 1], line_[cursor_]);
    ++cursor_;
  }
}

void LineEditor::deleteWordBackward() {
  removeRange(wordStartBefore(cursor_), cursor_);
}

void LineEditor::deleteWord() { removeRange(cursor_, wordEndAfter(cursor_)); }

void LineEditor::yank() { insert(killed_); }

void LineEditor::backspace() {
  if (cursor_ > 0) removeRange(cursor_ - 1, cursor_);
}

void LineEditor::deleteForward() {
  if (!atEnd()) line_.erase(line_.begin() + cursor_);
}

int LineEditor::wordStartBefore(int pos) const {
  while (pos > 0 && line_[pos - 1] == ' ') --pos;
  while (pos > 0 && line_[pos - 1] != ' ') --pos;
  return pos;
}

int LineEditor::wordEndAfter(int pos) const {
  while (pos < length() && line_[pos] == ' ') ++pos;
  while (pos < length() && line_[pos] != ' ') ++pos;
  return pos;
}

void LineEditor::removeRange(int from, int to) {
  line_.erase(line_.begin() + from, line_.begin() + to);
  cursor_ = from;
}

}  // namespace rilk
