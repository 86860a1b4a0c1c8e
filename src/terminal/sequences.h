// The control characters and ECMA-48 sequences that rilk writes to the
// terminal, each named once here; the console, the frame writer and the
// picker build everything they write from these names. They are the
// vocabulary of Console::write, so console.h brings this header along.
//
//   name      bytes             effect
//   BEL       07                ring the bell
//   BS        08                cursor one column left
//   LF        0A                cursor to the next row; scrolls on the last
//   CR        0D                cursor to the first column of its row
//   ED        ESC [ J           erase from the cursor to the end of the screen
//   EL 2      ESC [ 2 K         erase the whole row the cursor is on
//   CUU       ESC [ A           cursor up one row, same column
//   CUU 1     ESC [ 1 A         the same, with the count written out
//   CUU n     ESC [ n A         cursor up n rows
//   CUD 1     ESC [ 1 B         cursor down one row, same column
//   CUF n     ESC [ n C         cursor forward n columns
//   CUP       ESC [ H           cursor to the top left corner; clears nothing
//   SGR n     ESC [ n m         style what follows: n is one of the codes
//                               below (SGR 0 back to plain text)
//   DECTCEM   ESC [ ? 25 h / l  show / hide the cursor
//
// Numbers are written in decimal. The SGR codes have names of their own
// (kSgr...), apart from the names of the sequences built from them.
#ifndef RILK_TERMINAL_SEQUENCES_H_
#define RILK_TERMINAL_SEQUENCES_H_

#include <string>
#include <string_view>

namespace rilk::seq {

inline constexpr std::string_view kBell = "\x07";             // BEL
inline constexpr std::string_view kBackspace = "\b";          // BS
inline constexpr std::string_view kLineFeed = "\n";           // LF
inline constexpr std::string_view kCarriageReturn = "\r";     // CR
inline constexpr std::string_view kEraseBelow = "\x1b[J";     // ED
inline constexpr std::string_view kEraseRow = "\x1b[2K";      // EL 2
inline constexpr std::string_view kCursorUp = "\x1b[A";       // CUU
inline constexpr std::string_view kCursorUpOne = "\x1b[1A";   // CUU 1
inline constexpr std::string_view kCursorDownOne = "\x1b[1B";  // CUD 1
inline constexpr std::string_view kCursorHome = "\x1b[H";      // CUP
inline constexpr std::string_view kShowCursor = "\x1b[?25h";  // DECTCEM
inline constexpr std::string_view kHideCursor = "\x1b[?25l";  // DECTCEM

// SGR codes.
inline constexpr int kSgrPlain = 0;
inline constexpr int kSgrBold = 1;
inline constexpr int kSgrFaint = 2;
inline constexpr int kSgrUnderline = 4;
inline constexpr int kSgrGreen = 32;
inline constexpr int kSgrBlue = 34;

inline constexpr std::string_view kPlain = "\x1b[0m";      // SGR 0
inline constexpr std::string_view kUnderline = "\x1b[4m";  // SGR 4

// SGR n, CUU n and CUF n.
inline void appendSgr(std::string& out, int code) {
  out.append("\x1b[").append(std::to_string(code)).append("m");
}
inline void appendCursorUp(std::string& out, int n) {
  out.append("\x1b[").append(std::to_string(n)).append("A");
}
inline void appendCursorForward(std::string& out, int n) {
  out.append("\x1b[").append(std::to_string(n)).append("C");
}

}  // namespace rilk::seq

#endif  // RILK_TERMINAL_SEQUENCES_H_
