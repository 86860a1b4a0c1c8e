#include "terminal/keys.h"

#include <algorithm>
#include <cstring>

#include "unicode.h"
#include "utf8.h"

namespace rilk {
namespace {

bool isParameter(char32_t c) {
  return c == ';' || (c >= '0' && c <= '9') || isNumber(c);
}

// The key that a cursor sequence's last character names, the same after CSI
// ("ESC [") and after SS3 ("ESC O", sent in application cursor mode);
// key::kNone for any other character.
KeyCode cursorKey(char32_t terminator) {
  switch (terminator) {
    case 'A':
      return key::kUp;
    case 'B':
      return key::kDown;
    case 'C':
      return key::kRight;
    case 'D':
      return key::kLeft;
    case 'F':
      return key::kEnd;
    case 'H':
      return key::kHome;
    default:
      return key::kNone;
  }
}

}  // namespace

size_t KeyDecoder::feed(std::string_view bytes, const Deliver& deliver) {
  size_t used = 0;
  for (;;) {
    char32_t code;
    if (has_put_back_) {
      has_put_back_ = false;
      code = put_back_;
    } else if (!nextCodePoint(bytes, &used, &code)) {
      return used;
    }
    if (!step(code, deliver)) return used;
  }
}

bool KeyDecoder::nextCodePoint(std::string_view bytes, size_t* used,
                               char32_t* code) {
  std::string_view rest = bytes.substr(*used);
  if (cut_length_ == 0) {
    if (rest.empty()) return false;
    Utf8Step s = decodeUtf8(rest, /*more_may_follow=*/true);
    if (s.length == 0) {  // cut short: keep it for the next feed
      std::memcpy(cut_, rest.data(), rest.size());
      cut_length_ = rest.size();
      *used = bytes.size();
      return false;
    }
    *used += static_cast<size_t>(s.length);
    *code = s.code;
    return true;
  }

  // A cut sequence is at most 3 bytes; one more than its longest form is
  // enough to decide it.
  char joined[4];
  size_t take = std::min(rest.size(), sizeof joined - cut_length_);
  std::memcpy(joined, cut_, cut_length_);
  std::memcpy(joined + cut_length_, rest.data(), take);
  Utf8Step s = decodeUtf8({joined, cut_length_ + take}, true);
  if (s.length == 0) {
    std::memcpy(cut_, joined, cut_length_ + take);
    cut_length_ += take;
    *used += take;
    return false;
  }
  auto length = static_cast<size_t>(s.length);
  if (length >= cut_length_) {
    *used += length - cut_length_;
    cut_length_ = 0;
  } else {  // an invalid first byte: the rest of the cut is decoded again
    std::memmove(cut_, cut_ + length, cut_length_ - length);
    cut_length_ -= length;
  }
  *code = s.code;
  return true;
}

bool KeyDecoder::step(char32_t c, const Deliver& deliver) {
  const auto code = static_cast<KeyCode>(c);
  switch (state_) {
    case State::kNormal:
      if (code == key::kEscape) {
        state_ = State::kEscape;
        return true;
      }
      return deliver(code);
    case State::kEscape:
      return stepEscape(code, deliver);
    case State::kEscapeO:
      // SS3: what a terminal in application cursor mode sends for the
      // arrows, Home and End.
      state_ = State::kNormal;
      if (const KeyCode cursor = cursorKey(c); cursor != key::kNone) {
        return deliver(cursor);
      }
      has_put_back_ = true;
      put_back_ = c;
      return deliver('O');
    case State::kCsi:
      return stepCsi(c, deliver);
  }
  return true;
}

bool KeyDecoder::stepEscape(KeyCode code, const Deliver& deliver) {
  switch (code) {
    case '[':
      state_ = State::kCsi;
      param_length_ = 0;
      param_first_ = 0;
      return true;
    case 'O':
      state_ = State::kEscapeO;
      return true;
    case key::kEscape:
      return true;
    default:
      break;
  }
  state_ = State::kNormal;
  switch (code) {
    case 'b':
      return deliver(key::kWordLeft);
    case 'f':
      return deliver(key::kWordRight);
    case 'd':
      return deliver(key::kDeleteWord);
    case key::kDelete:
      return deliver(key::kMetaDeleteWordBackward);
    case key::kTranspose:
      return deliver(key::kMetaTranspose);
    default:  // the ESC is dropped
      return deliver(code);
  }
}

bool KeyDecoder::stepCsi(char32_t c, const Deliver& deliver) {
  if (isParameter(c)) {
    if (param_length_ == 0) param_first_ = c;
    param_length_ = std::min(param_length_ + 1, 2);
    return true;
  }
  state_ = State::kNormal;
  if (const KeyCode cursor = cursorKey(c); cursor != key::kNone) {
    return deliver(cursor);
  }
  switch (c) {
    case '~':
      if (param_length_ == 1 && param_first_ == '3') {
        return deliver(key::kEndOfInput);
      }
      return true;
    default:  // any other final: the sequence is dropped
      return true;
  }
}

bool isCharacterKey(KeyCode code) {
  switch (code) {
    case key::kNone:
    case key::kHome:
    case key::kLeft:
    case key::kInterrupt:
    case key::kEndOfInput:
    case key::kEnd:
    case key::kRight:
    case key::kCancel:
    case key::kBackspace:
    case key::kTab:
    case key::kLineFeed:
    case key::kKillToEnd:
    case key::kRedraw:
    case key::kEnter:
    case key::kDown:
    case key::kUp:
    case key::kSearchBackward:
    case key::kSearchForward:
    case key::kTranspose:
    case key::kKillToStart:
    case key::kDeleteWordBackward:
    case key::kYank:
    case key::kSuspend:
    case key::kDelete:
    case key::kWordLeft:
    case key::kWordRight:
    case key::kDeleteWord:
    case key::kMetaDeleteWordBackward:
      return false;
    default:
      return true;
  }
}

}  // namespace rilk
