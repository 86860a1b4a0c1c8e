#include "unicode.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace rilk {
namespace {

struct Props {
  char32_t code;
  bool printable;
  bool number;
  bool zero_width;
  bool wide;
};

// Spot checks at table edges, inside the UnicodeData.txt First/Last
// ranges, and at unassigned code points.
constexpr Props kCases[] = {
    // code      print  number zero   wide
    {0x0000, false, false, true, false},     // NUL, Cc
    {0x001F, false, false, true, false},     // last C0 control
    {0x0020, true, false, false, false},     // space: the one printable Z
    {0x0030, true, true, false, false},      // '0'
    {0x007E, true, false, false, false},     // '~'
    {0x007F, false, false, true, false},     // DEL, Cc
    {0x009F, false, false, true, false},     // last C1 control
    {0x00A0, false, false, false, false},    // no-break space, Zs
    {0x00AD, false, false, true, false},     // soft hyphen, Cf
    {0x00B2, true, true, false, false},      // superscript two, No
    {0x0300, true, false, true, false},      // combining grave, Mn
    {0x0378, false, false, false, false},    // unassigned
    {0x0600, false, false, true, false},     // Arabic number sign, Cf
    {0x0660, true, true, false, false},      // Arabic-Indic zero, Nd
    {0x1100, true, false, false, true},      // Hangul choseong
    {0x200B, false, false, true, false},     // zero width space, Cf
    {0x20DD, true, false, true, false},      // enclosing circle, Me
    {0x2160, true, true, false, false},      // Roman numeral one, Nl
    {0x3000, false, false, false, false},    // ideographic space, Zs
    {0x3041, true, false, false, true},      // Hiragana
    {0x30A2, true, false, false, true},      // Katakana
    {0x30FC, true, false, false, false},     // prolonged sound mark: Common
    {0x3400, true, false, false, true},      // CJK Ext A, First
    {0x4DBF, true, false, false, true},      // CJK Ext A, Last
    {0xAC00, true, false, false, true},      // Hangul syllables, First
    {0xD7A3, true, false, false, true},      // Hangul syllables, Last
    {0xD7A4, false, false, false, false},    // unassigned
    {0xD800, false, false, false, false},    // surrogate, Cs
    {0xE000, false, false, false, false},    // private use, Co
    {0xFEFF, false, false, true, false},     // byte order mark, Cf
    {0xFF66, true, false, false, true},      // halfwidth Katakana
    {0xFFFD, true, false, false, false},     // replacement character, So
    {0xFFFF, false, false, false, false},    // noncharacter
    {0x1F600, true, false, false, false},    // emoji, So
    {0x20000, true, false, false, true},     // CJK Ext B, First
    {0x2A6DF, true, false, false, true},     // CJK Ext B, Last
    {0xE0001, false, false, true, false},    // language tag, Cf
    {0x10FFFF, false, false, false, false},  // last code point
    {0x110000, false, false, false, false},  // beyond Unicode
    {0xFFFFFFFF, false, false, false, false},
};

TEST(UnicodeTest, Properties) {
  for (const Props& p : kCases) {
    SCOPED_TRACE(testing::Message()
                 << "U+" << std::hex << static_cast<std::uint32_t>(p.code));
    EXPECT_EQ(isPrintable(p.code), p.printable);
    EXPECT_EQ(isNumber(p.code), p.number);
    EXPECT_EQ(isZeroWidthCategory(p.code), p.zero_width);
    EXPECT_EQ(isWideScript(p.code), p.wide);
  }
}

// The two properties that measure frame lines: a mark or format character
// takes no column (but for those that terminals draw with one), a wide or
// fullwidth one two.
TEST(UnicodeTest, MarksFormatsAndEastAsianWidth) {
  const struct {
    char32_t code;
    bool drawn_zero_width;
    bool east_asian_wide;
  } cases[] = {
      {0x0041, false, false},   // 'A', Na
      {0x0000, false, false},   // NUL: Cc is neither
      {0x0301, true, false},    // combining acute, Mn
      {0x20DD, true, false},    // enclosing circle, Me
      {0x200B, true, false},    // zero width space, Cf
      {0x061C, true, false},    // Arabic letter mark, Cf
      // Cf drawn one column wide: SOFT HYPHEN, and every
      // Prepended_Concatenation_Mark
      {0x00AD, false, false},
      {0x0600, false, false},
      {0x0605, false, false},
      {0x06DD, false, false},
      {0x070F, false, false},
      {0x0890, false, false},
      {0x0891, false, false},
      {0x08E2, false, false},
      {0x110BD, false, false},
      {0x110CD, false, false},
      {0x2193, false, false},   // downwards arrow, A: not wide
      {0x3000, false, true},    // ideographic space, F
      {0x302A, true, true},     // ideographic tone mark: Mn and W
      {0x4E2D, false, true},    // Han, W
      {0x9FFF, false, true},    // last of the CJK block, W
      {0xFF21, false, true},    // fullwidth A, F
      {0xFF71, false, false},   // halfwidth katakana, H
      {0xFFFD, false, false},   // replacement character, A
      {0x1F600, false, true},   // emoji, W
      {0x3FFFD, false, true},   // plane 3 defaults to W
      {0xE0001, true, false},   // language tag, Cf
      {0x110000, false, false}, // beyond Unicode
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "U+" << std::hex << static_cast<std::uint32_t>(c.code));
    EXPECT_EQ(isDrawnZeroWidth(c.code), c.drawn_zero_width);
    EXPECT_EQ(isEastAsianWide(c.code), c.east_asian_wide);
  }
}

}  // namespace
}  // namespace rilk
