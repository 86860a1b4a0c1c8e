// Where the picker sits among the layers, and the path of one key through
// it: docs/architecture.md.
//
// pick shows a list of entries under a label on the terminal, lets the user
// move a highlight with the keys and returns the entry the user confirms.
//
// pick opens the terminal console itself; pickOn runs the same picker on a
// console that the caller owns, which must outlive the call. After every key
// the whole frame is rebuilt from PickerState and redrawn in place.
#ifndef RILK_PICKER_PICKER_H_
#define RILK_PICKER_PICKER_H_

#include <string>
#include <string_view>
#include <vector>

#include "error.h"
#include "terminal/keys.h"

namespace rilk {

class Console;
class ShownEntries;

struct PickResult {
  int index = 0;     // position of the chosen entry
  std::string text;  // the entry's exact bytes
  Error error;       // "^C", "^D" or the console's error
};

PickResult pick(std::string_view label, const std::vector<std::string>& entries,
                int cursor, int window_start);

PickResult pickOn(Console& console, std::string_view label,
                  const std::vector<std::string>& entries, int cursor,
                  int window_start);

// SGR `code` + text + SGR 0, the reset left out when text already ends
// with it. The picker's styles: bold for the active row's marker, faint for
// the help line and the selected entry, underline for the active entry,
// green for the check mark and blue for the label's question mark.
std::string styled(int code, std::string_view text);

inline constexpr int kWindowSize = 5;  // item rows on screen

// The highlight and the visible window over `count` entries. Invariant:
// 0 <= window_start <= cursor < window_start + kWindowSize, and cursor <
// count unless the list is empty.
struct PickerState {
  int count = 0;
  int cursor = 0;
  int window_start = 0;

  // Clamps a caller's initial cursor and window start into the invariant.
  static PickerState place(int count, int cursor, int window_start);

  // Moves for the key: Down/j, Up/k, Left/h (page up), Right/l (page
  // down). Every other code leaves the state alone.
  void applyKey(KeyCode code);
  void cursorDown();
  void cursorUp();
  void pageUp();
  void pageDown();

  int windowEnd() const;  // one past the last visible entry
  bool canPageUp() const { return window_start > 0; }
  bool canPageDown() const { return window_start + kWindowSize < count; }
  // Whether the cursor's entry is among the visible rows (not so only for
  // an empty list).
  bool hasActiveRow() const;
};

// The lines of one frame: the help line, the label line, an item row per
// visible entry, and "No results" after an empty line when no row is
// active. When `screen_width` is above 0 every line is fitted to it and
// leaves its last column free: entries keep their end, the other lines
// their start. Entries are shown in their display form.
std::vector<std::string> frameLines(std::string_view label,
                                    ShownEntries& entries,
                                    const PickerState& state, int screen_width);

// The line that replaces the frame on a confirm: a green check mark and the
// faint entry.
std::string selectedLine(std::string_view entry, int screen_width);

}  // namespace rilk

#endif  // RILK_PICKER_PICKER_H_
