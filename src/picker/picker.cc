#include "picker/picker.h"

#include <algorithm>
#include <memory>

#include "picker/display.h"
#include "picker/frame_writer.h"
#include "terminal/console.h"
#include "terminal/sequences.h"

namespace rilk {
namespace {

// An item row's prefix (marker, space, and "▸ " or two spaces) takes four
// columns, and one stays free so that no row reaches the last column, where
// terminals differ on when they wrap. The selected line's "✔ " takes two.
constexpr int kRowReserve = 5;
constexpr int kSelectedReserve = 3;

// The fixed lines keep their start, since they read left to right, and
// leave the last column free, like the item rows; with a width of 0 or -1
// (unknown) they are not fitted.
constexpr std::string_view kHelpText =
    "Use the arrow keys to navigate: ↓ ↑ → ← ";

std::string helpLine(int screen_width) {
  if (screen_width > 0 && frameColumns(kHelpText) > screen_width - 1) {
    // Cut, it is one faint run.
    return styled(seq::kSgrFaint, keepStart(kHelpText, screen_width - 1));
  }
  std::string line = styled(seq::kSgrFaint, "Use the arrow keys to navigate:");
  for (std::string_view arrow : {"↓", "↑", "→", "←"}) {
    line += ' ';
    line += styled(seq::kSgrFaint, arrow);
  }
  line += ' ';
  return line;
}

// "? " takes two columns.
std::string labelLine(std::string_view label, int screen_width) {
  std::string text = std::string(label) + ": ";
  if (screen_width > 0) text = keepStart(text, screen_width - 3);
  return styled(seq::kSgrBlue, "?") + " " + text;
}

std::string noResultsLine(int screen_width) {
  constexpr std::string_view kNoResults = "No results";
  if (screen_width <= 0) return std::string(kNoResults);
  return keepStart(kNoResults, screen_width - 1);
}

std::string itemRow(const PickerState& state, int index, int row, int rows,
                    const std::string& shown) {
  std::string line;
  if (row == 0) {
    line = state.canPageUp() ? "↑" : " ";
  } else if (row == rows - 1) {
    line = state.canPageDown() ? "↓" : " ";
  } else {
    line = " ";
  }
  line += ' ';
  if (index == state.cursor) {
    line += styled(seq::kSgrBold, "▸");
    line += ' ';
    line += styled(seq::kSgrUnderline, shown);
  } else {
    line += "  ";
    line += shown;
  }
  return line;
}

Error abortError(const Error& error) {
  if (error.is(ErrorKind::kInterrupt)) return Error("^C");
  if (error.is(ErrorKind::kEndOfInput)) return Error("^D");
  return error;
}

}  // namespace

std::string styled(int code, std::string_view text) {
  std::string out;
  seq::appendSgr(out, code);
  out += text;
  if (!text.ends_with(seq::kPlain)) out += seq::kPlain;
  return out;
}

PickerState PickerState::place(int count, int cursor, int window_start) {
  PickerState state;
  state.count = count;
  state.cursor = std::max(std::min(cursor, count - 1), 0);
  state.window_start = std::min(std::max(window_start, 0), state.cursor);
  return state;
}

void PickerState::applyKey(KeyCode code) {
  switch (code) {
    case key::kDown:
    case 'j':
      cursorDown();
      break;
    case key::kUp:
    case 'k':
      cursorUp();
      break;
    case key::kLeft:
    case 'h':
      pageUp();
      break;
    case key::kRight:
    case 'l':
      pageDown();
      break;
    default:
      break;
  }
}

void PickerState::cursorDown() {
  if (cursor < count - 1) ++cursor;
  if (cursor >= window_start + kWindowSize) {
    window_start = cursor - kWindowSize + 1;
  }
}

void PickerState::cursorUp() {
  if (cursor > 0) --cursor;
  if (cursor < window_start) window_start = cursor;
}

void PickerState::pageUp() {
  window_start = std::max(0, window_start - kWindowSize);
  if (window_start < cursor) cursor = window_start;
}

void PickerState::pageDown() {
  if (count < kWindowSize) {
    window_start = 0;
  } else {
    window_start = std::min(count - kWindowSize, window_start + kWindowSize);
  }
  if (window_start == cursor) {
    cursor = std::max(count - 1, 0);  // an empty list keeps its cursor at 0
  } else if (cursor < window_start) {
    cursor = window_start;
  }
}

int PickerState::windowEnd() const {
  return std::min(count, window_start + kWindowSize);
}

bool PickerState::hasActiveRow() const {
  return cursor >= window_start && cursor < windowEnd();
}

std::vector<std::string> frameLines(std::string_view label,
                                    ShownEntries& entries,
                                    const PickerState& state,
                                    int screen_width) {
  std::vector<std::string> lines;
  lines.reserve(2 + kWindowSize);
  lines.push_back(helpLine(screen_width));
  lines.push_back(labelLine(label, screen_width));
  const int rows = state.windowEnd() - state.window_start;
  for (int row = 0; row < rows; ++row) {
    const int index = state.window_start + row;
    lines.push_back(itemRow(
        state, index, row, rows,
        entries.shown(index, screen_width, screen_width - kRowReserve)));
  }
  if (!state.hasActiveRow()) {
    lines.emplace_back();
    lines.emplace_back(noResultsLine(screen_width));
  }
  return lines;
}

std::string selectedLine(std::string_view entry, int screen_width) {
  return styled(seq::kSgrGreen, styled(seq::kSgrGreen, "✔")) + " " +
         styled(seq::kSgrFaint, shownEntry(entry, screen_width,
                                           screen_width - kSelectedReserve));
}

PickResult pick(std::string_view label, const std::vector<std::string>& entries,
                int cursor, int window_start) {
  std::unique_ptr<Console> console = Console::open();
  return pickOn(*console, label, entries, cursor, window_start);
}

PickResult pickOn(Console& console, std::string_view label,
                  const std::vector<std::string>& entries, int cursor,
                  int window_start) {
  console.hideCursor();
  FrameWriter writer([&console](std::string_view bytes) {
    return console.write(bytes).error;
  });
  PickerState state = PickerState::place(static_cast<int>(entries.size()),
                                         cursor, window_start);
  ShownEntries shown(entries);  // the fitted entries, kept across frames

  auto drawFrame = [&] {
    const int width = console.width();  // read anew: a resize shows next frame
    for (const std::string& line : frameLines(label, shown, state, width)) {
      (void)writer.writeLine(line);
    }
    (void)writer.flush();
  };
  // The end of a run replaces the whole area by one line.
  auto drawLast = [&](std::string_view line) {
    writer.restart();
    (void)writer.writeLine(line);
    (void)writer.flush();
  };
  console.setKeyCallback([&](const EditLine&, int, KeyCode code) {
    // The keys that end a read draw nothing, so the end of the run below
    // is always the last thing written.
    if (!isEndingKey(code)) {
      state.applyKey(code);
      drawFrame();
    }
    return KeyReply{{}, 0, true};
  });

  PickResult result;
  for (;;) {
    ReadResult read = console.read();
    if (!read.error.ok()) {
      result.error = abortError(read.error);
      drawLast("");
      break;
    }
    // With no active row (an empty list) there is nothing to confirm.
    if (state.hasActiveRow()) {
      result.index = state.cursor;
      result.text = entries[state.cursor];
      drawLast(selectedLine(result.text, console.width()));
      break;
    }
  }
  console.showCursor();
  (void)console.close();
  console.setKeyCallback(nullptr);  // it refers to this frame's locals
  return result;
}

}  // namespace rilk
