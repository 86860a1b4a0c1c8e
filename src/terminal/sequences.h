// The control characters and ECMA-48 sequences that rilk writes to the
// terminal, each named once here:
//
//   name     bytes            effect
//   BEL      07               ring the bell
//   CR       0D               cursor to the first column of its row
//   BS       08               cursor one column left
//   ED       ESC [ J          erase from the cursor to the end of the screen
//   EL2      ESC [ 2 K        erase the whole row the cursor is on
//   CUU      ESC [ A          cursor up one row
//   CUU n    ESC [ n A        cursor up n rows
//   CUF n    ESC [ n C        cursor forward n columns
//   CUP      ESC [ H          cursor to the top left corner; clears nothing
//   SGR 4    ESC [ 4 m        underline what follows
//   SGR 0    ESC [ 0 m        back to plain text
//   DECTCEM  ESC [ ? 25 h / l show / hide the cursor
#ifndef RILK_TERMINAL_SEQUENCES_H_
#define RILK_TERMINAL_SEQUENCES_H_

#include <string>
#include <string_view>

namespace rilk::seq {

inline constexpr std::string_view kBell = "\x07";             // BEL
inline constexpr std::string_view kCarriageReturn = "\r";     // CR
inline constexpr std::string_view kBackspace = "\b";          // BS
inline constexpr std::string_view kEraseBelow = "\x1b[J";     // ED
inline constexpr std::string_view kEraseRow = "\x1b[2K";      // EL2
inline constexpr std::string_view kCursorUp = "\x1b[A";       // CUU
inline constexpr std::string_view kCursorHome = "\x1b[H";     // CUP
inline constexpr std::string_view kUnderline = "\x1b[4m";     // SGR 4
inline constexpr std::string_view kPlain = "\x1b[0m";         // SGR 0
inline constexpr std::string_view kShowCursor = "\x1b[?25h";  // DECTCEM
inline constexpr std::string_view kHideCursor = "\x1b[?25l";  // DECTCEM

// CUU n and CUF n, with n in decimal.
inline void appendCursorUp(std::string& out, int n) {
  out.append("\x1b[").append(std::to_string(n)).append("A");
}
inline void appendCursorForward(std::string& out, int n) {
  out.append("\x1b[").append(std::to_string(n)).append("C");
}

}  // namespace rilk::seq

#endif  // RILK_TERMINAL_SEQUENCES_H_
