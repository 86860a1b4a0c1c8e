#include "picker/display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utf8.h"

namespace rilk {
namespace {

std::string utf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) appendUtf8(out, c);
  return out;
}

TEST(DisplayTest, Form) {
  struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"/home/u/src", "/home/u/src"},
      {"\x1b[31mred\x1b[0m", "␛[31mred␛[0m"},
      {std::string("a\0b", 3), "a␀b"},
      {"\n\r\t\x1f\x7f", "␊␍␉␟␡"},
      {"\xc2\x85\xc2\x9f\xc2\xa0", "\uFFFD\uFFFD\u00a0"},  // C1, then NBSP
      {"\xff/\xe2\x82", "\uFFFD/\uFFFD\uFFFD"},  // one U+FFFD per bad byte
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},    // a surrogate
      {"é漢", "é漢"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8(displayForm(c.bytes)), c.shown) << c.bytes;
  }
}

// How a line of the frame is fitted to a screen `width` columns wide: an
// entry in an item row keeps its end in width - 5 columns (the row's
// prefix takes four and the last column stays free); a fixed line keeps
// its start in width - 1.
enum class Keep { kEnd, kStart };

struct FitCase {
  std::string text;
  int width;
  Keep keep;
  std::string shown;
};

std::string fitted(const FitCase& c) {
  return c.keep == Keep::kEnd ? shownEntry(c.text, c.width, c.width - 5)
                              : keepStart(c.text, c.width - 1);
}

const std::string kLongPath = "/home/u/" + std::string(192, 'x');
const std::string kHelp = "Use the arrow keys to navigate: ↓ ↑ → ← ";

const FitCase kFitCases[] = {
    // ASCII
    {"abcde", 10, Keep::kEnd, "abcde"},
    {"abcdef", 10, Keep::kEnd, "…cdef"},
    {"abcdef", 0, Keep::kEnd, "abcdef"},  // width 0 or -1: not fitted
    {"abcdef", -1, Keep::kEnd, "abcdef"},
    {"a", 5, Keep::kEnd, "…"},  // a budget of 0 leaves the ellipsis alone
    {"ab", 6, Keep::kEnd, "…"},
    {"ab", 3, Keep::kEnd, "…"},
    {"", 3, Keep::kEnd, ""},
    {kLongPath, 80, Keep::kEnd, "…" + std::string(74, 'x')},
    {"\x1b[0m\x1b[0m", 10, Keep::kEnd, "…␛[0m"},  // widths of the display form
    {kHelp, 41, Keep::kStart, kHelp},
    {kHelp, 40, Keep::kStart, "Use the arrow keys to navigate: ↓ ↑ → …"},
    {kHelp, 30, Keep::kStart, "Use the arrow keys to naviga…"},
    {kHelp, 3, Keep::kStart, "U…"},
    {"No results", 11, Keep::kStart, "No results"},
    {"No results", 10, Keep::kStart, "No resul…"},
    // Han: two columns each
    {"漢字漢字", 13, Keep::kEnd, "漢字漢字"},
    {"漢字漢字", 10, Keep::kEnd, "…漢字"},
    {"漢字漢字", 9, Keep::kEnd, "…字"},
    {"漢字漢字", 8, Keep::kStart, "漢字漢…"},
    {"漢字漢字", 7, Keep::kStart, "漢字…"},
    // fullwidth forms, U+FF21 on: two columns each
    {"ＡＢＣ", 11, Keep::kEnd, "ＡＢＣ"},
    {"ＡＢＣ", 10, Keep::kEnd, "…ＢＣ"},
    {"ＡＢＣ", 9, Keep::kEnd, "…Ｃ"},
    {"ＡＢＣ", 6, Keep::kStart, "ＡＢ…"},
    // emoji: two columns each
    {"/😀😀😀", 12, Keep::kEnd, "/😀😀😀"},
    {"/😀😀😀", 11, Keep::kEnd, "…😀😀"},
    {"/😀😀😀", 9, Keep::kEnd, "…😀"},
    {"😀😀😀", 5, Keep::kStart, "😀…"},
    // halfwidth katakana: one column each
    {"ｱｲｳｴｵｶ", 11, Keep::kEnd, "ｱｲｳｴｵｶ"},
    {"ｱｲｳｴｵｶ", 10, Keep::kEnd, "…ｳｴｵｶ"},
    // the ideographic space is fullwidth: two columns
    {"a\u3000b", 9, Keep::kEnd, "a\u3000b"},
    {"a\u3000b", 8, Keep::kEnd, "…b"},
    {"a\u3000b", 4, Keep::kStart, "a…"},
    // combining marks take no column and stay with their letter
    {"ab\u0301cd", 9, Keep::kEnd, "ab\u0301cd"},
    {"ab\u0301cd", 8, Keep::kEnd, "…cd"},  // the cut mark goes with its letter
    {"abce\u0301", 8, Keep::kEnd, "…ce\u0301"},
    {"\u0301", 3, Keep::kEnd, "\u0301"},
    {"ab\u0301cd", 4, Keep::kStart, "ab\u0301…"},
    {"e\u20dd\u200bxyz", 4, Keep::kStart, "e\u20dd\u200bx…"},  // Me, Cf too
    // SOFT HYPHEN and the prepended concatenation marks take a column
    {"\u00ad\u00ad\u00ad", 8, Keep::kEnd, "\u00ad\u00ad\u00ad"},
    {"\u00ad\u00ad\u00ad\u00ad", 8, Keep::kEnd, "…\u00ad\u00ad"},
    {"\u0600\u0661\u0662\u0663", 8, Keep::kEnd, "…\u0662\u0663"},
    {"\u06dd\u070f\u08e2\U000110BD", 4, Keep::kStart, "\u06dd\u070f…"},
    // mixed, on a wide screen
    {"/srv/漢字/ＡＢ/😀/ｱｲ/\u3000/e\u0301", 80, Keep::kEnd,
     "/srv/漢字/ＡＢ/😀/ｱｲ/\u3000/e\u0301"},
    {"/srv/漢字/ＡＢ/😀/ｱｲ/\u3000/e\u0301", 30, Keep::kEnd,
     "/srv/漢字/ＡＢ/😀/ｱｲ/\u3000/e\u0301"},
    {"/srv/漢字/ＡＢ/😀/ｱｲ/\u3000/e\u0301", 29, Keep::kEnd,
     "…rv/漢字/ＡＢ/😀/ｱｲ/\u3000/e\u0301"},
    {"/srv/漢字/ＡＢ/😀/ｱｲ/\u3000/e\u0301", 12, Keep::kEnd, "…ｲ/\u3000/e\u0301"},
};

TEST(DisplayTest, Fit) {
  for (const FitCase& c : kFitCases) {
    EXPECT_EQ(fitted(c), c.shown)
        << c.text << " at " << c.width
        << (c.keep == Keep::kEnd ? ", its end" : ", its start");
  }
}

// At every width from 3 to 80 a fitted line leaves the last column free,
// as far as a budget of one column or more allows.
TEST(DisplayTest, FittedLinesLeaveTheLastColumnFree) {
  const std::vector<std::string> texts = {
      kLongPath,
      kHelp,
      "漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字",
      "ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺＡＢＣＤＥＦＧＨ",
      std::string(60, 'e') + "\u0301",
      std::string("😀x😀x😀x😀x😀x😀x😀x😀x😀x😀x😀x😀x😀x😀x😀x😀x😀x😀x😀x😀x") +
          "😀x😀x😀x😀x😀x😀x😀x😀x😀x",
  };
  for (int width = 3; width <= 80; ++width) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(text + " at " + std::to_string(width));
      EXPECT_LE(frameColumns(shownEntry(text, width, width - 5)),
                std::max(width - 5, 1));
      EXPECT_LE(frameColumns(keepStart(text, width - 1)),
                std::max(width - 1, 1));
    }
  }
}

// keepEnd decodes the entry from its end in pieces; whatever bytes lie
// where the pieces meet, the result is that of fitting the display form of
// the whole entry.
TEST(DisplayTest, KeepEndDecodesTheEndAsTheWholeDecodes) {
  auto fitWhole = [](std::string_view entry, int columns) {
    std::u32string text = displayForm(entry);
    int width = 0;
    for (char32_t c : text) width += frameColumns(c);
    if (width <= std::max(columns, 0)) return utf8(text);
    size_t start = text.size();
    int used = 1;
    while (start > 0 && used + frameColumns(text[start - 1]) <= columns) {
      used += frameColumns(text[--start]);
    }
    while (start < text.size() && frameColumns(text[start]) == 0) ++start;
    return "…" + utf8(text.substr(start));
  };
  const std::string units[] = {
      "a",
      "\x80",
      "\xe2\x82",
      "\xf0\x9f\x98",
      "\xf0\x9f\x98\x80",
      "漢",
      "\xc0\xaf",
      "\xed\xa0\x80",
      "\u0301",
      "\x1b",
      "\xf4\x90\x80\x80",
      "\xc2\x85",
  };
  for (const std::string& a : units) {
    for (const std::string& b : units) {
      std::string entry;
      for (int i = 0; entry.size() < 300; ++i) entry += i % 3 ? a : b;
      for (int columns : {1, 2, 3, 7, 20, 75}) {
        SCOPED_TRACE(testing::PrintToString(entry.substr(0, 12)) + " in " +
                     std::to_string(columns));
        ASSERT_EQ(keepEnd(entry, columns), fitWhole(entry, columns));
      }
    }
  }
}

TEST(DisplayTest, ShownEntriesRefitWhenTheWidthChanges) {
  const std::vector<std::string> entries = {"abcdefgh", "ab"};
  ShownEntries shown(entries);
  EXPECT_EQ(shown.shown(0, 80, 75), "abcdefgh");
  EXPECT_EQ(shown.shown(0, 10, 5), "…efgh");
  EXPECT_EQ(shown.shown(0, 10, 3), "…gh");
  EXPECT_EQ(shown.shown(0, -1, -6), "abcdefgh");
  EXPECT_EQ(shown.shown(1, 10, 5), "ab");
}

}  // namespace
}  // namespace rilk
