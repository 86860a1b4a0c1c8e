// The picker's key handling and the frame writer over random lists, widths
// and key streams, composed as the picker's key callback composes them:
// after every key the cursor and window invariants hold, and every flushed
// frame keeps the terminal's cursor inside the frame area. Entries are any
// bytes, so the frames must also carry no control byte of their own: only
// the writer's moves and erases, and SGR styles.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"
#include "picker/display.h"
#include "picker/frame_writer.h"
#include "picker/picker.h"
#include "terminal/keys.h"
#include "terminal/sequences.h"

namespace {

using rilk::KeyCode;
using rilk::PickerState;
namespace seq = rilk::seq;

constexpr KeyCode kKeys[] = {
    'j',
    'k',
    'h',
    'l',
    rilk::key::kUp,
    rilk::key::kDown,
    rilk::key::kLeft,
    rilk::key::kRight,
    rilk::key::kNone,
    'x',
    ' ',
    rilk::key::kTab,
    rilk::key::kWordLeft,
    rilk::key::kMetaTranspose,
    0x10FFFF,
    0x110000,
    -1000,
    rilk::key::kEscape,
    rilk::key::kRedraw,
};

void checkState(const PickerState& s) {
  if (s.window_start < 0 || s.window_start > s.cursor ||
      s.cursor >= s.window_start + rilk::kWindowSize) {
    std::abort();
  }
  if (s.count > 0 && s.cursor >= s.count) std::abort();
  if (s.windowEnd() > s.count || s.windowEnd() < s.window_start) std::abort();
}

// Follows the writer's output on a terminal of unbounded height: `row` is
// the cursor's line relative to the area's first line. Text between the
// moves may hold no control byte but an SGR sequence's ESC.
class Screen {
 public:
  void take(std::string_view out) {
    while (!out.empty()) {
      if (eat(out, seq::kEraseRow)) {
        if (!eat(out, seq::kCarriageReturn)) std::abort();  // EL 2 then CR
        continue;
      }
      if (eat(out, seq::kCursorUpOne)) {
        if (--row_ < 0) std::abort();  // above the area
        continue;
      }
      if (eat(out, seq::kCursorDownOne) || eat(out, seq::kLineFeed)) {
        ++row_;
        continue;
      }
      const auto byte = static_cast<unsigned char>(out[0]);
      if (byte == 0x1b) {  // only ESC [ digits/; m
        size_t i = 1;
        if (out.size() < 3 || out[1] != '[') std::abort();
        for (i = 2; i < out.size() && (std::isdigit(out[i]) || out[i] == ';');
             ++i) {
        }
        if (i >= out.size() || out[i] != 'm') std::abort();
        out.remove_prefix(i + 1);
        continue;
      }
      if (byte < 0x20 || byte == 0x7f) std::abort();
      out.remove_prefix(1);
    }
  }
  int row() const { return row_; }

 private:
  static bool eat(std::string_view& out, std::string_view piece) {
    if (out.substr(0, piece.size()) != piece) return false;
    out.remove_prefix(piece.size());
    return true;
  }
  int row_ = 0;
};

// The columns a frame line takes on screen: its text without the SGR
// sequences, which take none.
int shownColumns(std::string_view line) {
  std::string text;
  while (!line.empty()) {
    if (line[0] == 0x1b) {
      line.remove_prefix(std::min(line.find('m') + 1, line.size()));
    } else {
      text += line[0];
      line.remove_prefix(1);
    }
  }
  return rilk::frameColumns(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const int width = provider.ConsumeIntegralInRange<int>(-1, 120);
  const int count = provider.ConsumeIntegralInRange<int>(0, 12);
  std::vector<std::string> entries;
  for (int i = 0; i < count; ++i) {
    entries.push_back(provider.ConsumeRandomLengthString(48));
  }
  const int cursor = provider.ConsumeIntegralInRange<int>(-3, 15);
  // A caller keeps the cursor inside the initial window.
  const int window_start =
      cursor - provider.ConsumeIntegralInRange<int>(0, rilk::kWindowSize - 1);

  Screen screen;
  int flushes = 0;
  rilk::FrameWriter writer([&](std::string_view bytes) {
    ++flushes;
    screen.take(bytes);
    return rilk::Error();
  });
  PickerState state = PickerState::place(count, cursor, window_start);
  checkState(state);

  rilk::ShownEntries shown(entries);
  int lines_most = 0;
  auto draw = [&] {
    std::vector<std::string> lines =
        rilk::frameLines("Pick a directory", shown, state, width);
    if (lines.size() < 3) std::abort();  // help, label and a row or notice
    for (const std::string& line : lines) {
      // From six columns on, no line reaches the last column, so none wraps.
      if (width >= 6 && shownColumns(line) > width - 1) std::abort();
      if (!writer.writeLine(line).ok()) std::abort();
    }
    const int before = flushes;
    if (!writer.flush().ok() || flushes != before + 1) std::abort();
    lines_most = std::max(lines_most, static_cast<int>(lines.size()));
    // Below the area, which never shrinks.
    if (writer.areaHeight() != lines_most || screen.row() != lines_most) {
      std::abort();
    }
  };

  draw();  // the read start, code 0
  while (provider.remaining_bytes() > 0) {
    KeyCode code = provider.ConsumeBool()
                       ? kKeys[provider.ConsumeIntegralInRange<size_t>(
                             0, sizeof kKeys / sizeof kKeys[0] - 1)]
                       : provider.ConsumeIntegral<KeyCode>();
    if (rilk::isEndingKey(code)) break;
    state.applyKey(code);
    checkState(state);
    if (state.count != count) std::abort();
    draw();
  }
  // The end of a run: the whole area gives way to one line.
  writer.restart();
  if (state.hasActiveRow()) {
    if (!writer.writeLine(rilk::selectedLine(entries[state.cursor], width))
             .ok()) {
      std::abort();
    }
  } else if (!writer.writeLine("").ok()) {
    std::abort();
  }
  if (!writer.flush().ok()) std::abort();
  return 0;
}
