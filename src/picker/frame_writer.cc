#include "picker/frame_writer.h"

#include "terminal/sequences.h"

namespace rilk {
namespace {

// Erases the whole line the cursor is on and goes to its first column.
void clearLine(std::string& out) {
  out += seq::kEraseRow;
  out += seq::kCarriageReturn;
}

}  // namespace

Error FrameWriter::writeLine(std::string_view text) {
  if (text.find_first_of("\r\n") != std::string_view::npos) {
    return Error("frame line holds a line break");
  }
  if (restart_) eraseArea();
  clearLine(pending_);
  pending_ += text;
  if (next_line_ == area_height_) {
    pending_ += seq::kLineFeed;  // scrolls when the area reaches the bottom
    ++area_height_;
  } else {
    pending_ += seq::kCursorDownOne;
  }
  ++next_line_;
  return Error();
}

Error FrameWriter::flush() {
  for (int line = next_line_; line < area_height_; ++line) {
    clearLine(pending_);
    pending_ += seq::kCursorDownOne;
  }
  if (!pending_.empty()) {
    if (Error e = output_(pending_); !e.ok()) {
      // The counts no longer match the screen; dropping the bytes at least
      // keeps a later frame from sending this one again.
      pending_.clear();
      return e;
    }
  }
  pending_.clear();
  for (int line = 0; line < area_height_; ++line) {
    pending_ += seq::kCursorUpOne;
  }
  next_line_ = 0;
  return Error();
}

void FrameWriter::restart() {
  pending_.clear();
  restart_ = true;
}

// Walks up from the line below the area, clearing each line on the way, so
// the next line lands on the area's old first line.
void FrameWriter::eraseArea() {
  for (int line = 0; line < area_height_; ++line) {
    pending_ += seq::kCursorUpOne;
    clearLine(pending_);
  }
  area_height_ = 0;
  next_line_ = 0;
  restart_ = false;
}

}  // namespace rilk
