// Display width of key codes and the rows a text takes on a screen of a
// given width. Pure functions; the character properties come from the
// generated Unicode tables.
#ifndef RILK_TERMINAL_WIDTH_H_
#define RILK_TERMINAL_WIDTH_H_

#include <span>

#include "terminal/keys.h"

namespace rilk {

// Tab is 4 columns; general categories Mn, Me, Cc and Cf are 0; the scripts
// Han, Hangul, Hiragana and Katakana are 2; everything else, negative codes
// included, is 1.
int displayWidth(KeyCode code);
int displayWidth(std::span<const KeyCode> text);

struct Rows {
  int count = 1;           // rows the text takes, the final one included
  bool last_empty = true;  // the final row holds no code point
};

// Walks the text adding widths; a row ends after the code point that brings
// the running count to `screen_width` or more. With a width of 0 or -1
// every code point ends a row. An empty text is one empty row.
Rows textRows(std::span<const KeyCode> text, int screen_width);

}  // namespace rilk

#endif  // RILK_TERMINAL_WIDTH_H_
