#include "terminal/width.h"

#include <gtest/gtest.h>

#include <vector>

namespace rilk {
namespace {

TEST(WidthTest, DisplayWidthOfCodePoints) {
  struct Case {
    KeyCode code;
    int width;
  };
  // clang-format off
  const Case cases[] = {
      {'a', 1},     {0xE9, 1},    {0xFFFD, 1},  {key::kMetaTranspose, 1},
      {'\t', 4},    {0, 0},       {0x1B, 0},    {0x7F, 0},
      {0x0301, 0},  {0x20DD, 0},  {0x200B, 0},  {0x4E2D, 2},
      {0x3042, 2},  {0x30A2, 2},  {0xAC00, 2},  {0x1F600, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(displayWidth(c.code), c.width) << std::hex << c.code;
  }
  EXPECT_EQ(displayWidth(std::vector<KeyCode>{'a', '\t', 0x4E2D, 0x0301}), 7);
}

TEST(WidthTest, RowsOfAText) {
  struct Case {
    std::vector<KeyCode> text;
    int screen_width;
    int rows;
    bool last_empty;
  };
  const Case cases[] = {
      {{}, 80, 1, true},
      {{}, 0, 1, true},
      {{'a', 'b'}, 80, 1, false},
      {{'a', 'b'}, 2, 2, true},  // the last code point completes a row
      {{'a', 'b', 'c'}, 2, 2, false},
      {{0x4E2D, 0x4E2D}, 3, 2, true},  // 2 + 2 passes 3
      {{'\t'}, 4, 2, true},
      {{'a', 0x0301}, 1, 2, false},  // a 0-wide mark starts no row
      {{'a', 0x0301}, 0, 3, true},   // with 0 or -1 every code point ends one
      {{'a', 'b'}, -1, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text) + " in " +
                 std::to_string(c.screen_width));
    Rows rows = textRows(c.text, c.screen_width);
    EXPECT_EQ(rows.count, c.rows);
    EXPECT_EQ(rows.last_empty, c.last_empty);
  }
}

}  // namespace
}  // namespace rilk
