#include "terminal/keys.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace rilk {
namespace {

using Codes = std::vector<KeyCode>;

// Feeds `bytes` in pieces of `chunk` bytes (0: all at once) and collects
// every code.
Codes decodeAll(std::string_view bytes, size_t chunk = 0) {
  KeyDecoder decoder;
  Codes codes;
  auto take = [&](KeyCode c) {
    codes.push_back(c);
    return true;
  };
  if (chunk == 0) chunk = bytes.size() + 1;
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    std::string_view piece = bytes.substr(at, chunk);
    EXPECT_EQ(decoder.feed(piece, take), piece.size());
  }
  return codes;
}

struct Case {
  std::string bytes;
  Codes codes;
};

// clang-format off
const Case kCases[] = {
    // Every row of the key table.
    {"\x01", {1}},
    {"\x1b[H", {1}},
    {"\x1bOH", {1}},
    {"\x1bOD", {2}},
    {"\x02", {2}},
    {"\x1b[D", {2}},
    {"\x03", {3}},
    {"\x04", {4}},
    {"\x1b[3~", {4}},
    {"\x05", {5}},
    {"\x1b[F", {5}},
    {"\x1bOF", {5}},
    {"\x06", {6}},
    {"\x1b[C", {6}},
    {"\x1bOC", {6}},
    {"\x07\x08\x09\x0a\x0b\x0c\x0d", {7, 8, 9, 10, 11, 12, 13}},
    {"\x0e", {14}},
    {"\x1b[B", {14}},
    {"\x1bOB", {14}},
    {"\x10", {16}},
    {"\x1b[A", {16}},
    {"\x1bOA", {16}},
    {"\x12\x13\x14\x15\x17\x19\x1a", {18, 19, 20, 21, 23, 25, 26}},
    {"\x7f", {127}},
    {"\x1b"
     "b",
     {-1}},
    {"\x1b"
     "f",
     {-2}},
    {"\x1b"
     "d",
     {-3}},
    {"\x1b\x7f", {-4}},
    {"\x1b\x14", {-5}},
    {std::string("\0", 1), {0}},
    {"a~", {'a', '~'}},
    {"\xc3\xa9", {0xE9}},
    {"\xe4\xb8\xad", {0x4E2D}},
    {"\xf0\x9f\x98\x80", {0x1F600}},
    // ESC before anything else is dropped; ESC ESC stays after ESC.
    {"\x1bj", {'j'}},
    {"\x1b\r", {13}},
    {"\x1b\x1b[A", {16}},
    {"\x1b\x1b", {}},
    // ESC O puts back what is no arrow, H or F.
    {"\x1bOE", {'O', 'E'}},
    {"\x1bOa", {'O', 'a'}},
    {"\x1bO\x1bOA", {'O', 16}},
    {"\x1bO\r", {'O', 13}},
    {"\x1bO\x1b[B", {'O', 14}},
    // CSI: the parameter decides only for "~".
    {"\x1b[1;5A", {16}},
    {"\x1b[1;2D", {2}},
    {"\x1b[2~", {}},
    {"\x1b[5~", {}},
    {"\x1b[6~", {}},
    {"\x1b[1~", {}},
    {"\x1b[4~", {}},
    {"\x1b[33~", {}},
    {"\x1b[;3~", {}},
    {"\x1b[~", {}},
    {"\x1b[12;40R", {}},
    {"\x1b[\xd9\xa3~", {}},            // a number, but not the digit 3
    {"\x1b[1;\xd9\xa3"
     "C",
     {6}},
    {"\x1b[Zx", {'x'}},
    // A lone ESC, and ESC [ without its final, wait.
    {"\x1b", {}},
    {"\x1b[12", {}},
    // Undecodable bytes give U+FFFD, one byte each.
    {"\xff", {0xFFFD}},
    {"\xffx", {0xFFFD, 'x'}},
    {"\xc3x", {0xFFFD, 'x'}},
    {"\xf0\x9fx", {0xFFFD, 0xFFFD, 'x'}},
    {"\xed\xa0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},  // a surrogate
    {"\xc0\xaf", {0xFFFD, 0xFFFD}},              // an overlong form
    {"\x1b\xff", {0xFFFD}},
    {"\x1b[\xff"
     "A",
     {'A'}},
    // A cut sequence at the end waits for more.
    {"\xe4\xb8", {}},
};
// clang-format on

TEST(KeyDecoderTest, DecodesEveryKeyWholeAndInPieces) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(decodeAll(c.bytes), c.codes);
    EXPECT_EQ(decodeAll(c.bytes, 1), c.codes);
    EXPECT_EQ(decodeAll(c.bytes, 2), c.codes);
  }
}

// A cut UTF-8 sequence, a lone ESC and ESC [ without its final deliver
// nothing until the bytes that complete them come.
TEST(KeyDecoderTest, CutKeysWaitForTheirRest) {
  KeyDecoder decoder;
  Codes codes;
  auto take = [&](KeyCode c) {
    codes.push_back(c);
    return true;
  };
  for (std::string_view piece : {"\xc3", "\xa9", "\x1b", "[", "1;", "5", "B"}) {
    EXPECT_EQ(decoder.feed(piece, take), piece.size());
    if (piece == "\xa9") {
      EXPECT_EQ(codes, Codes{0xE9});
      codes.clear();
    } else if (piece != "B") {
      EXPECT_TRUE(codes.empty()) << piece;
    }
  }
  EXPECT_EQ(codes, Codes{14});
}

// The consumer stops after an ending key; the bytes after it are left
// untouched for the next feed.
TEST(KeyDecoderTest, StopsAfterAnEndingKey) {
  struct StopCase {
    std::string bytes;
    size_t used;  // bytes used by the first feed
    Codes first;
    Codes rest;
  };
  const StopCase cases[] = {
      {"a\rj\r", 2, {'a', 13}, {'j', 13}}, {"\x1b[3~\x1b[A", 4, {4}, {16}},
      {"\x03\xc3\xa9", 1, {3}, {0xE9}},    {"\x1b\n\x1b", 2, {10}, {}},
      {"\x1bO\rx", 3, {'O', 13}, {'x'}},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    KeyDecoder decoder;
    Codes codes;
    auto untilEnding = [&](KeyCode code) {
      codes.push_back(code);
      return !isEndingKey(code);
    };
    size_t used = decoder.feed(c.bytes, untilEnding);
    EXPECT_EQ(used, c.used);
    EXPECT_EQ(codes, c.first);
    codes.clear();
    EXPECT_EQ(decoder.feed(std::string_view(c.bytes).substr(used), untilEnding),
              c.bytes.size() - used);
    EXPECT_EQ(codes, c.rest);
  }
}

TEST(KeyDecoderTest, HugeParameterKeepsNoMoreThanItNeeds) {
  EXPECT_EQ(decodeAll("\x1b[" + std::string(100000, '1') + ";5Ax"),
            (Codes{16, 'x'}));
  EXPECT_EQ(decodeAll("\x1b[" + std::string(100000, '3') + "~x"), Codes{'x'});
  EXPECT_EQ(decodeAll("\x1b[" + std::string(100000, ';') + "3~"), Codes{});
}

// Whatever the bytes, how they are split into feeds does not change the
// codes.
TEST(KeyDecoderTest, RandomBytesDecodeTheSameInAnyPieces) {
  std::mt19937 rng(12345);
  using namespace std::string_view_literals;
  const std::string_view alphabet =
      "\x1b[O;3~ABHFbdx\x7f\x14\r\0\xc3\xa9\xe4\xb8\xf0\x9f\xff"sv;
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    for (int i = 0; i < 64; ++i) {
      bytes.push_back(alphabet[pick(rng)]);
    }
    SCOPED_TRACE(testing::PrintToString(bytes));
    Codes whole = decodeAll(bytes);
    EXPECT_EQ(decodeAll(bytes, 1), whole);
    EXPECT_EQ(decodeAll(bytes, 3), whole);
    EXPECT_EQ(decodeAll(bytes, 7), whole);
  }
}

}  // namespace
}  // namespace rilk
