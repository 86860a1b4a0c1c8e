// The screen bytes that the picker's tests compare byte for byte, written
// out once, as a terminal receives them: the frame writer's moves and
// erases, the cursor's visibility, the picker's two fixed lines. They are
// spelled here rather than taken from the program's own sequence table, so
// that a wrong byte there shows up as a failed test.
#ifndef RILK_TESTS_SUPPORT_SCREEN_H_
#define RILK_TESTS_SUPPORT_SCREEN_H_

#include <string>

namespace rilk::test::screen {

inline const std::string CL = "\x1b[2K\r";  // erase the line, to its start
inline const std::string UP = "\x1b[1A";    // one line up
inline const std::string DN = "\x1b[1B";    // one line down
inline const std::string NL = "\n";
inline const std::string kHide = "\x1b[?25l";  // cursor hidden
inline const std::string kShow = "\x1b[?25h";  // cursor shown

// The help line and the label line, as the picker draws them on a
// terminal wide enough for both.
inline const std::string kHelp =
    "\x1b[2mUse the arrow keys to navigate:\x1b[0m \x1b[2m↓\x1b[0m "
    "\x1b[2m↑\x1b[0m \x1b[2m→\x1b[0m \x1b[2m←\x1b[0m ";
inline const std::string kLabel = "\x1b[34m?\x1b[0m Pick a directory: ";

// `s`, `n` times over.
inline std::string times(int n, const std::string& s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace rilk::test::screen

#endif  // RILK_TESTS_SUPPORT_SCREEN_H_
