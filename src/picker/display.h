// The form in which the picker shows an entry on the terminal. Entries are
// outside input (anyone may name a directory), so their bytes never reach the
// terminal as they are: the display form has no control characters, and a
// long entry is cut to the columns it may take. The entry itself, returned to
// the caller, keeps its exact bytes.
#ifndef RILK_PICKER_DISPLAY_H_
#define RILK_PICKER_DISPLAY_H_

#include <string>
#include <string_view>

namespace rilk {

// The bytes decoded as UTF-8 (a byte that does not begin a valid, complete
// sequence becomes U+FFFD), with each C0 control shown as its control
// picture (U+2400 plus the code: ESC as U+241B), DEL as U+2421 and each C1
// control as U+FFFD.
std::u32string displayForm(std::string_view bytes);

// `text` if its display width fits in `columns`; otherwise "…" followed by
// the longest run of trailing code points that fits with it, starting on a
// code point of nonzero width (a cut-off combining mark goes with its
// letter). A budget below 1 leaves "…" alone for a text that does not fit.
std::u32string keepEnd(const std::u32string& text, int columns);

// The display form of `entry` in UTF-8, fitted by keepEnd to `columns`
// when `screen_width` is above 0; with a width of 0 or -1 (unknown) it is
// not fitted.
std::string shownEntry(std::string_view entry, int screen_width, int columns);

}  // namespace rilk

#endif  // RILK_PICKER_DISPLAY_H_
