// Error is the one way a failure travels: a value whose text is exactly what
// the user reads after "panic: ". Success carries no text and costs a null
// pointer. Nothing below main prints, exits or throws; it returns an Error.
#ifndef RILK_ERROR_H_
#define RILK_ERROR_H_

#include <memory>
#include <string>
#include <string_view>

namespace rilk {

class [[nodiscard]] Error {
 public:
  Error() = default;  // success
  explicit Error(std::string text)
      : text_(std::make_shared<const std::string>(std::move(text))) {}

  bool ok() const { return text_ == nullptr; }
  // The message; empty on success.
  const std::string& text() const;

 private:
  std::shared_ptr<const std::string> text_;
};

// A value, or the error that kept it from being made.
template <typename T>
struct [[nodiscard]] Result {
  T value{};
  Error error;
};

// The platform's text for an error number, in lower case
// ("no such file or directory").
std::string systemReason(int err);

// "op path: reason", the text of a failed file operation.
Error fileError(std::string_view op, std::string_view path, int err);

}  // namespace rilk

#endif  // RILK_ERROR_H_
