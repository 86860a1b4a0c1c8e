#include "utf8.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace rilk {
namespace {

struct DecodeCase {
  std::string_view bytes;
  bool more_may_follow;
  char32_t code;
  int length;
  bool valid;
};

constexpr char32_t kBad = kReplacementChar;

constexpr DecodeCase kDecodeCases[] = {
    // Each length at its lowest and highest value.
    {"a", false, 'a', 1, true},
    {std::string_view("\0", 1), false, 0, 1, true},
    {"\x7f", false, 0x7F, 1, true},
    {"\xc2\x80", false, 0x80, 2, true},
    {"\xdf\xbf", false, 0x7FF, 2, true},
    {"\xe0\xa0\x80", false, 0x800, 3, true},
    {"\xef\xbf\xbf", false, 0xFFFF, 3, true},
    {"\xf0\x90\x80\x80", false, 0x10000, 4, true},
    {"\xf4\x8f\xbf\xbf", false, 0x10FFFF, 4, true},
    {"\xed\x9f\xbf", false, 0xD7FF, 3, true},  // just below the surrogates
    {"\xee\x80\x80", false, 0xE000, 3, true},  // just above them
    {"\xef\xbf\xbd", false, 0xFFFD, 3, true},  // U+FFFD itself is valid
    {"\xc3\xa9xyz", false, 0xE9, 2, true},     // only the front is decoded

    // Bytes that never begin a sequence.
    {"\x80", false, kBad, 1, false},
    {"\xbf\xbf", false, kBad, 1, false},
    {"\xc0\x80", false, kBad, 1, false},  // overlong NUL
    {"\xc1\xbf", false, kBad, 1, false},  // overlong U+007F
    {"\xf5\x80\x80\x80", false, kBad, 1, false},
    {"\xff", false, kBad, 1, false},

    // Overlong, surrogate and out-of-range forms fail at the second byte.
    {"\xe0\x9f\xbf", false, kBad, 1, false},
    {"\xf0\x8f\xbf\xbf", false, kBad, 1, false},
    {"\xed\xa0\x80", false, kBad, 1, false},  // U+D800
    {"\xed\xbf\xbf", false, kBad, 1, false},  // U+DFFF
    {"\xf4\x90\x80\x80", false, kBad, 1, false},  // U+110000
    {"\xe0\xa0\xc0", false, kBad, 1, false},      // bad third byte
    {"\xf0\x90\x80\x7f", false, kBad, 1, false},  // bad fourth byte

    // Cut short: a byte on its own, or "wait for more" if more may follow.
    {"\xc3", false, kBad, 1, false},
    {"\xc3", true, kBad, 0, false},
    {"\xe6\x97", false, kBad, 1, false},
    {"\xe6\x97", true, kBad, 0, false},
    {"\xf0\x9f\x98", false, kBad, 1, false},
    {"\xf0\x9f\x98", true, kBad, 0, false},
    {"\xf4", true, kBad, 0, false},
    // A prefix that can never become valid is invalid at once.
    {"\xe0\x80", true, kBad, 1, false},
    {"\xed\xa0", true, kBad, 1, false},
    {"\xf4\x90", true, kBad, 1, false},
    {"\xe6z", true, kBad, 1, false},
    // A complete sequence does not wait.
    {"\xc3\xa9", true, 0xE9, 2, true},
};

TEST(Utf8Test, Decode) {
  for (const DecodeCase& c : kDecodeCases) {
    std::string hex;
    for (unsigned char b : c.bytes) hex += testing::PrintToString(+b) + " ";
    SCOPED_TRACE(hex + (c.more_may_follow ? "(more may follow)" : ""));
    const Utf8Step got = decodeUtf8(c.bytes, c.more_may_follow);
    EXPECT_EQ(static_cast<std::uint32_t>(got.code),
              static_cast<std::uint32_t>(c.code));
    EXPECT_EQ(got.length, c.length);
    EXPECT_EQ(got.valid, c.valid);
  }
}

TEST(Utf8Test, Append) {
  const struct {
    char32_t code;
    std::string_view bytes;
  } kCases[] = {
      {0, std::string_view("\0", 1)},
      {0x7F, "\x7f"},
      {0x80, "\xc2\x80"},
      {0x7FF, "\xdf\xbf"},
      {0x800, "\xe0\xa0\x80"},
      {0xD7FF, "\xed\x9f\xbf"},
      {0xD800, "\xef\xbf\xbd"},  // surrogates are not scalar values
      {0xDFFF, "\xef\xbf\xbd"},
      {0xFFFF, "\xef\xbf\xbf"},
      {0x10000, "\xf0\x90\x80\x80"},
      {0x10FFFF, "\xf4\x8f\xbf\xbf"},
      {0x110000, "\xef\xbf\xbd"},
      {0xFFFFFFFF, "\xef\xbf\xbd"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.code));
    std::string out = "x";
    appendUtf8(out, c.code);
    EXPECT_EQ(out, "x" + std::string(c.bytes));
    // Every valid encoding decodes back to its value.
    if (c.bytes != "\xef\xbf\xbd") {
      const Utf8Step back = decodeUtf8(c.bytes);
      EXPECT_EQ(static_cast<std::uint32_t>(back.code),
                static_cast<std::uint32_t>(c.code));
      EXPECT_EQ(back.length, static_cast<int>(c.bytes.size()));
    }
  }
}

}  // namespace
}  // namespace rilk
