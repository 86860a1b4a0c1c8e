#include "terminal/width.h"

#include "unicode.h"

namespace rilk {

int displayWidth(KeyCode code) {
  if (code == key::kTab) return 4;
  if (code < 0) return 1;
  const auto c = static_cast<char32_t>(code);
  if (isZeroWidthCategory(c)) return 0;
  if (isWideScript(c)) return 2;
  return 1;
}

int displayWidth(std::span<const KeyCode> text) {
  int width = 0;
  for (KeyCode code : text) width += displayWidth(code);
  return width;
}

Rows textRows(std::span<const KeyCode> text, int screen_width) {
  Rows rows;
  int count = 0;
  for (KeyCode code : text) {
    count += displayWidth(code);
    if (screen_width <= 0 || count >= screen_width) {
      ++rows.count;
      rows.last_empty = true;
      count = 0;
    } else {
      rows.last_empty = false;
    }
  }
  return rows;
}

}  // namespace rilk
