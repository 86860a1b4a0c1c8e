#include "error.h"

#include <string.h>

namespace rilk {

const std::string& Error::text() const {
  static const std::string kNone;
  return text_ ? *text_ : kNone;
}

std::string systemReason(int err) {
  // strerrordesc_np is thread-safe and never translated.
  const char* desc = ::strerrordesc_np(err);
  std::string reason =
      desc ? desc : "errno " + std::to_string(err);
  for (char& c : reason) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return reason;
}

Error fileError(std::string_view op, std::string_view path, int err) {
  std::string text;
  text.append(op).append(" ").append(path).append(": ");
  text.append(systemReason(err));
  return Error(std::move(text));
}

}  // namespace rilk
