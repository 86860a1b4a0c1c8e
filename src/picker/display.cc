#include "picker/display.h"

#include <algorithm>

#include "unicode.h"
#include "utf8.h"

namespace rilk {
namespace {

constexpr char32_t kControlPictures = 0x2400;  // U+2400 is the picture of NUL
constexpr char32_t kDeletePicture = 0x2421;
constexpr std::string_view kEllipsis = "…";

char32_t displayCode(char32_t c) {
  if (c < 0x20) return c + kControlPictures;
  if (c == 0x7F) return kDeletePicture;
  if (c >= 0x80 && c <= 0x9F) return kReplacementChar;
  return c;
}

bool isContinuationByte(char b) {
  return (static_cast<unsigned char>(b) & 0xC0) == 0x80;
}

// A position at or just before `pos` at which decoding the whole of `bytes`
// from its start would begin a code point. Only continuation bytes lie
// inside a valid sequence, and none is longer than four bytes, so a byte
// that is no continuation byte begins one, and so does a continuation byte
// with three more before it.
size_t codeStartAtOrBefore(std::string_view bytes, size_t pos) {
  for (size_t back = 0; back <= 3 && back <= pos; ++back) {
    if (!isContinuationByte(bytes[pos - back])) return pos - back;
  }
  return pos;
}

std::string utf8(const std::u32string& text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) appendUtf8(out, c);
  return out;
}

}  // namespace

int frameColumns(char32_t c) {
  if (isDrawnZeroWidth(c)) return 0;
  if (isEastAsianWide(c)) return 2;
  return 1;
}

int frameColumns(std::string_view text) {
  int sum = 0;
  while (!text.empty()) {
    Utf8Step step = decodeUtf8(text);
    sum += frameColumns(step.code);
    text.remove_prefix(step.length);
  }
  return sum;
}

std::u32string displayForm(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    Utf8Step step = decodeUtf8(bytes);
    out.push_back(displayCode(step.code));
    bytes.remove_prefix(step.length);
  }
  return out;
}

std::string keepEnd(std::string_view entry, int columns) {
  // The display form's code points from the last one back, while they fit
  // in the whole budget. The entry is decoded from its end in pieces, each
  // starting where a decoding of the whole entry would start a code point,
  // so the pieces decode exactly as the whole does.
  const int budget = std::max(columns, 0);
  std::u32string tail;  // last code point first
  int used = 0;
  bool whole = true;
  size_t end = entry.size();
  size_t piece_size = 4 * static_cast<size_t>(budget + 1) + 16;
  std::u32string piece;
  while (whole && end > 0) {
    const size_t start =
        end > piece_size ? codeStartAtOrBefore(entry, end - piece_size) : 0;
    piece.clear();
    for (size_t at = start; at < end;) {
      Utf8Step step = decodeUtf8(entry.substr(at));
      piece.push_back(displayCode(step.code));
      at += static_cast<size_t>(step.length);
    }
    std::reverse(piece.begin(), piece.end());
    for (const char32_t c : piece) {
      if (used + frameColumns(c) > budget) {
        whole = false;
        break;
      }
      used += frameColumns(c);
      tail.push_back(c);
    }
    end = start;
    piece_size *= 2;  // a long run of marks takes more bytes than columns
  }
  if (whole) {
    std::reverse(tail.begin(), tail.end());
    return utf8(tail);
  }
  // Leave a column for the ellipsis, and start on a code point of nonzero
  // width.
  while (!tail.empty() && used > columns - 1) {
    used -= frameColumns(tail.back());
    tail.pop_back();
  }
  while (!tail.empty() && frameColumns(tail.back()) == 0) tail.pop_back();
  std::reverse(tail.begin(), tail.end());
  return std::string(kEllipsis) + utf8(tail);
}

std::string keepStart(std::string_view text, int columns) {
  if (frameColumns(text) <= std::max(columns, 0)) return std::string(text);
  const int budget = std::max(columns - 1, 0);
  int used = 0;
  size_t end = 0;
  while (end < text.size()) {
    Utf8Step step = decodeUtf8(text.substr(end));
    if (used + frameColumns(step.code) > budget) break;
    used += frameColumns(step.code);
    end += static_cast<size_t>(step.length);
  }
  return std::string(text.substr(0, end)) + std::string(kEllipsis);
}

std::string displayText(std::string_view entry) {
  return utf8(displayForm(entry));
}

std::string shownEntry(std::string_view entry, int screen_width, int columns) {
  if (screen_width > 0) return keepEnd(entry, columns);
  return displayText(entry);
}

ShownEntries::ShownEntries(const std::vector<std::string>& entries)
    : entries_(entries), fitted_(entries.size()) {}

const std::string& ShownEntries::shown(int index, int screen_width,
                                       int columns) {
  Fitted& fitted = fitted_[static_cast<size_t>(index)];
  if (!fitted.done || fitted.screen_width != screen_width ||
      fitted.columns != columns) {
    fitted.text =
        shownEntry(entries_[static_cast<size_t>(index)], screen_width, columns);
    fitted.done = true;
    fitted.screen_width = screen_width;
    fitted.columns = columns;
  }
  return fitted.text;
}

}  // namespace rilk
