#include "utf8.h"

namespace rilk {
namespace {

bool inRange(unsigned char b, unsigned char lo, unsigned char hi) {
  return b >= lo && b <= hi;
}

}  // namespace

Utf8Step decodeUtf8(std::string_view bytes, bool more_may_follow) {
  const Utf8Step invalid{kReplacementChar, 1, false};
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  if (b0 < 0x80) return {b0, 1, true};

  int need;             // continuation bytes after the first
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  char32_t code;
  if (inRange(b0, 0xC2, 0xDF)) {
    need = 1, code = b0 & 0x1F;
  } else if (inRange(b0, 0xE0, 0xEF)) {
    need = 2, code = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (inRange(b0, 0xF0, 0xF4)) {
    need = 3, code = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return invalid;
  }

  for (int i = 1; i <= need; ++i) {
    if (static_cast<size_t>(i) >= bytes.size()) {
      return more_may_follow ? Utf8Step{kReplacementChar, 0, false} : invalid;
    }
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (i == 1 ? !inRange(b, lo, hi) : !inRange(b, 0x80, 0xBF)) return invalid;
    code = (code << 6) | (b & 0x3F);
  }
  return {code, need + 1, true};
}

void appendUtf8(std::string& out, char32_t code) {
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    code = kReplacementChar;
  }
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace rilk
