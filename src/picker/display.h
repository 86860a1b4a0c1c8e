// The form in which the picker shows an entry on the terminal, and the
// fitting of frame lines to the screen. Entries are outside input (anyone
// may name a directory), so their bytes never reach the terminal as they
// are: the display form has no control characters, and a long entry is cut
// to the columns it may take. The entry itself, returned to the caller,
// keeps its exact bytes.
//
// Frame lines are measured as terminals draw them, which is not the
// console's own rule for its edit line: see frameColumns.
#ifndef RILK_PICKER_DISPLAY_H_
#define RILK_PICKER_DISPLAY_H_

#include <string>
#include <string_view>
#include <vector>

namespace rilk {

// Columns a code point takes in a frame line: 0 for general categories Mn,
// Me and Cf (but for SOFT HYPHEN and the prepended concatenation marks,
// which terminals draw with one), 2 for East Asian Width W or F, 1 for
// every other.
int frameColumns(char32_t c);
// The columns of UTF-8 text, summed over its code points.
int frameColumns(std::string_view text);

// The bytes decoded as UTF-8 (a byte that does not begin a valid, complete
// sequence becomes U+FFFD), with each C0 control shown as its control
// picture (U+2400 plus the code: ESC as U+241B), DEL as U+2421 and each C1
// control as U+FFFD.
std::u32string displayForm(std::string_view bytes);

// The display form of `entry` in UTF-8 if it fits in `columns`; otherwise
// "…" followed by the longest run of its trailing code points that fits
// with it, starting on a code point of nonzero width (a cut-off combining
// mark goes with its letter). A budget below 1 leaves "…" alone for an
// entry that does not fit. Only as much of the entry's end is decoded as
// the budget can show, so the cost does not grow with the entry's length.
std::string keepEnd(std::string_view entry, int columns);

// `text` (UTF-8) if it fits in `columns`; otherwise its longest prefix that
// fits in columns - 1, followed by "…". A budget below 0 counts as 0.
std::string keepStart(std::string_view text, int columns);

// The display form of `entry` in UTF-8, whole, not fitted.
std::string displayText(std::string_view entry);

// keepEnd(entry, columns) when `screen_width` is above 0; with a width of 0
// or -1 (unknown) the whole display form, not fitted.
std::string shownEntry(std::string_view entry, int screen_width, int columns);

// The shown forms of a list of entries, kept from frame to frame: an entry
// is fitted when first shown, and again only when the screen width or its
// budget changes. The entries must outlive it and stay unchanged.
class ShownEntries {
 public:
  explicit ShownEntries(const std::vector<std::string>& entries);

  int count() const { return static_cast<int>(entries_.size()); }
  // shownEntry(entry `index`, screen_width, columns), valid until the next
  // call for the same entry.
  const std::string& shown(int index, int screen_width, int columns);

 private:
  struct Fitted {
    bool done = false;
    int screen_width = 0;
    int columns = 0;
    std::string text;
  };

  const std::vector<std::string>& entries_;
  std::vector<Fitted> fitted_;
};

}  // namespace rilk

#endif  // RILK_PICKER_DISPLAY_H_
