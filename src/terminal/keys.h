// Key codes and the key decoder. A key code shares one integer space with
// Unicode code points: control keys are their control characters, a few
// escape combinations get negative codes, and 0 is the call at the start of
// every read. The decoder turns the bytes a terminal sends in raw mode into
// key codes; it does no I/O and keeps its state between feeds, so it is a
// pure function of the bytes it is given.
#ifndef RILK_TERMINAL_KEYS_H_
#define RILK_TERMINAL_KEYS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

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

// Every code with the role Character: no action of its own beyond being
// inserted into the edit line (ESC Ctrl-T's -5 among them).
bool isCharacterKey(KeyCode code);

// KeyDecoder turns the bytes a terminal sends in raw mode into key codes.
// It decodes UTF-8 (a byte that does not begin a valid, complete sequence
// gives U+FFFD and uses up that one byte; a sequence cut by the end of a
// feed is completed by the next one) and then folds escape sequences into
// key codes. A lone ESC, or ESC [ without its final, waits for more bytes:
// there is no timer. Of a CSI parameter it keeps only what decides the key,
// so any input is decoded in constant memory.
//
// A decoder belongs to one console and is used from one thread.
class KeyDecoder {
 public:
  // Takes a key code; returns false to take no more codes from this feed.
  using Deliver = std::function<bool(KeyCode)>;

  // Decodes `bytes` in order and hands the key codes, one at a time, to
  // `deliver`. Returns how many bytes were used: when `deliver` stops the
  // feed, the bytes after the last one used have not been looked at and are
  // to be fed again later.
  size_t feed(std::string_view bytes, const Deliver& deliver);

 private:
  enum class State { kNormal, kEscape, kEscapeO, kCsi };

  // Takes the next code point from the cut sequence kept from the last
  // feed and from bytes[*used...]; false when the bytes run out.
  bool nextCodePoint(std::string_view bytes, size_t* used, char32_t* code);
  // Runs `code` through the escape state machine; false when `deliver`
  // stopped the feed.
  bool step(char32_t code, const Deliver& deliver);
  // The code after ESC, and a code inside ESC [.
  bool stepEscape(KeyCode code, const Deliver& deliver);
  bool stepCsi(char32_t code, const Deliver& deliver);

  State state_ = State::kNormal;
  // A code point after ESC O that is to be decoded again.
  bool has_put_back_ = false;
  char32_t put_back_ = 0;
  // The CSI parameter: its length, counted up to 2, and its first code
  // point. Only "exactly 3" matters (ESC [ 3 ~).
  int param_length_ = 0;
  char32_t param_first_ = 0;
  // The bytes of a UTF-8 sequence cut by the end of the last feed.
  char cut_[4] = {};
  size_t cut_length_ = 0;
};

}  // namespace rilk

#endif  // RILK_TERMINAL_KEYS_H_
