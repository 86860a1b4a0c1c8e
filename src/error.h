// Error is the one way a failure travels: a value whose text is exactly what
// the user reads after "panic: ", and whose kind is what code may act on.
// Success carries no text and costs a null pointer. Nothing below main
// prints, exits or throws; it returns an Error. No caller looks at the
// text to decide what to do: a failure that some caller treats apart gets a
// kind of its own where it is made.
#ifndef RILK_ERROR_H_
#define RILK_ERROR_H_

#include <memory>
#include <string>
#include <string_view>

namespace rilk {

// What a failure is, for the code that handles some apart.
enum class ErrorKind {
  kOther,
  kInterrupt,          // Ctrl-C ended a read of the console
  kEndOfInput,         // Ctrl-D, Delete or the end of input ended a read
  kVanishedDirectory,  // the working directory is not in its parent
};

class [[nodiscard]] Error {
 public:
  Error() = default;  // success
  explicit Error(std::string text, ErrorKind kind = ErrorKind::kOther)
      : text_(std::make_shared<const std::string>(std::move(text))),
        kind_(kind) {}

  bool ok() const { return text_ == nullptr; }
  // The message; empty on success.
  const std::string& text() const;
  // True for a failure of that kind; never for success.
  bool is(ErrorKind kind) const { return !ok() && kind_ == kind; }

 private:
  std::shared_ptr<const std::string> text_;
  ErrorKind kind_ = ErrorKind::kOther;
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
