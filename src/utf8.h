// UTF-8 decoding and encoding shared by the key decoder, the option
// parser's quoting and the picker's display form. Decoding is strict: an
// overlong form, a surrogate or a value above U+10FFFF is invalid, and a
// byte that does not begin a valid, complete sequence decodes to U+FFFD and
// uses up that one byte.
#ifndef RILK_UTF8_H_
#define RILK_UTF8_H_

#include <string>
#include <string_view>

namespace rilk {

inline constexpr char32_t kReplacementChar = 0xFFFD;

struct Utf8Step {
  char32_t code;  // the code point, or kReplacementChar
  int length;     // bytes used up; 0 when the sequence is cut short
  bool valid;     // false when code stands for an invalid byte
};

// Decodes the code point at the front of `bytes` (which must not be empty).
// When `bytes` ends inside a sequence that could still become valid, the
// result has length 0 if `more_may_follow`, else it is an invalid byte.
Utf8Step decodeUtf8(std::string_view bytes, bool more_may_follow = false);

// Appends the UTF-8 form of `code`; a value that is not a Unicode scalar
// value is written as U+FFFD.
void appendUtf8(std::string& out, char32_t code);

}  // namespace rilk

#endif  // RILK_UTF8_H_
