// FrameWriter draws a frame (a sequence of text lines) on the terminal and
// overwrites the same block of lines, the frame area, with every later frame.
// It moves the cursor only relatively and erases whole lines; it never asks
// where the cursor is or how wide the terminal is. Each written line counts as
// one terminal line, whatever its length on screen.
//
// The writer owns its pending bytes and hands a whole frame to its output in
// one call. It has no lock: one thread at a time.
#ifndef RILK_PICKER_FRAME_WRITER_H_
#define RILK_PICKER_FRAME_WRITER_H_

#include <functional>
#include <string>
#include <string_view>

#include "error.h"

namespace rilk {

class FrameWriter {
 public:
  // Where a flushed frame goes: one call per frame.
  using Output = std::function<Error(std::string_view bytes)>;

  explicit FrameWriter(Output output) : output_(std::move(output)) {}

  // Adds one line to the frame being built. A text holding a carriage return
  // or a line feed is refused and adds nothing.
  Error writeLine(std::string_view text);
  // Completes the frame: blanks the lines of the area that this frame left
  // unfilled (the area never shrinks), writes everything pending in one call
  // and queues the moves back to the area's first line for the next frame.
  Error flush();
  // Drops what is pending; the next accepted line first erases the whole
  // area, so a new, fresh area starts on the old one's first line.
  void restart();

  int areaHeight() const { return area_height_; }

 private:
  void eraseArea();

  Output output_;
  std::string pending_;  // reused from frame to frame
  bool restart_ = false;
  int next_line_ = 0;
  int area_height_ = 0;
};

}  // namespace rilk

#endif  // RILK_PICKER_FRAME_WRITER_H_
