#include "picker/display.h"

#include <algorithm>

#include "terminal/width.h"
#include "utf8.h"

namespace rilk {
namespace {

constexpr char32_t kControlPictures = 0x2400;  // U+2400 is the picture of NUL
constexpr char32_t kDeletePicture = 0x2421;
constexpr char32_t kEllipsis = 0x2026;

int columnsOf(char32_t c) { return displayWidth(static_cast<KeyCode>(c)); }

int columnsOf(const std::u32string& text) {
  int sum = 0;
  for (char32_t c : text) sum += columnsOf(c);
  return sum;
}

}  // namespace

std::u32string displayForm(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    Utf8Step step = decodeUtf8(bytes);
    char32_t c = step.code;
    if (c < 0x20) {
      c += kControlPictures;
    } else if (c == 0x7F) {
      c = kDeletePicture;
    } else if (c >= 0x80 && c <= 0x9F) {
      c = kReplacementChar;
    }
    out.push_back(c);
    bytes.remove_prefix(step.length);
  }
  return out;
}

std::u32string keepEnd(const std::u32string& text, int columns) {
  if (columnsOf(text) <= std::max(columns, 0)) return text;
  // Walk back from the end while the run and the ellipsis still fit.
  size_t start = text.size();
  int used = 1;
  while (start > 0 && used + columnsOf(text[start - 1]) <= columns) {
    used += columnsOf(text[--start]);
  }
  while (start < text.size() && columnsOf(text[start]) == 0) ++start;
  std::u32string out(1, kEllipsis);
  out.append(text, start);
  return out;
}

std::string shownEntry(std::string_view entry, int screen_width, int columns) {
  std::u32string shown = displayForm(entry);
  if (screen_width > 0) shown = keepEnd(shown, columns);
  std::string out;
  out.reserve(shown.size());
  for (char32_t c : shown) appendUtf8(out, c);
  return out;
}

}  // namespace rilk
