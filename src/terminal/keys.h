// Key codes and the key decoder. A key code shares one integer space with
// Unicode code points: control keys are their control characters, a few
// escape combinations get negative codes, and 0 is the call at the start of
// every read. The decoder turns the bytes a terminal sends in raw mode into
// key codes; it does no I/O and keeps its state between feeds, so it is a
// pure function of the bytes it is given.
#ifndef RILK_TERMINAL_KEYS_H_
#define RILK_TERMINAL_KEYS_H_

#include <cstdint>

namespace rilk {

using KeyCode = int32_t;

namespace key {
inline constexpr KeyCode kNone = 0;
inline constexpr KeyCode kHome = 1;
inline constexpr KeyCode kLeft = 2;
inline constexpr KeyCode kInterrupt = 3;
inline constexpr KeyCode kEndOfInput = 4;
inline constexpr KeyCode kEnd = 5;
inline constexpr KeyCode kRight = 6;
inline constexpr KeyCode kCancel = 7;
inline constexpr KeyCode kBackspace = 8;
inline constexpr KeyCode kTab = 9;
inline constexpr KeyCode kLineFeed = 10;
inline constexpr KeyCode kKillToEnd = 11;
inline constexpr KeyCode kRedraw = 12;
inline constexpr KeyCode kEnter = 13;
inline constexpr KeyCode kDown = 14;
inline constexpr KeyCode kUp = 16;
inline constexpr KeyCode kSearchBackward = 18;
inline constexpr KeyCode kSearchForward = 19;
inline constexpr KeyCode kTranspose = 20;
inline constexpr KeyCode kKillToStart = 21;
inline constexpr KeyCode kDeleteWordBackward = 23;
inline constexpr KeyCode kYank = 25;
inline constexpr KeyCode kSuspend = 26;
inline constexpr KeyCode kEscape = 27;
inline constexpr KeyCode kDelete = 127;  // the usual Backspace key
// Escape combinations outside the character range.
inline constexpr KeyCode kWordLeft = -1;                // ESC b
inline constexpr KeyCode kWordRight = -2;               // ESC f
inline constexpr KeyCode kDeleteWord = -3;              // ESC d
inline constexpr KeyCode kMetaDeleteWordBackward = -4;  // ESC DEL
inline constexpr KeyCode kMetaTranspose = -5;           // ESC Ctrl-T
}  // namespace key

// Enter, Line feed, Interrupt and End of input: the keys that end a read.
constexpr bool isEndingKey(KeyCode code) {
  return code == key::kEnter || code == key::kLineFeed ||
         code == key::kInterrupt || code == key::kEndOfInput;
}

}  // namespace rilk

#endif  // RILK_TERMINAL_KEYS_H_
