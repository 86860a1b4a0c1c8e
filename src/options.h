// The command line: the one option `add`, its parsing rules and messages,
// and the usage text. Pure functions of the arguments; main does the writing
// and the exiting.
#ifndef RILK_OPTIONS_H_
#define RILK_OPTIONS_H_

#include <string>
#include <string_view>
#include <vector>

namespace rilk {

struct Options {
  bool add = false;  // record mode
};

struct ParseOutcome {
  enum class Kind {
    kOk,        // parsing ended; `options` holds the result
    kHelp,      // -h or -help: write only the usage text, exit 2
    kRejected,  // write `message`, a newline and the usage text, exit 2
  };
  Kind kind = Kind::kOk;
  Options options;
  std::string message;  // for kRejected, without the newline
};

// Parses the option arguments (the argument vector after the invocation
// name).
ParseOutcome parseOptions(const std::vector<std::string_view>& args);

// The usage text, every line ended by a newline.
std::string usageText(std::string_view program);

// The double-quoted form that messages use for a value: escapes for quotes,
// backslashes, control and non-printable characters and invalid UTF-8.
std::string quote(std::string_view value);

}  // namespace rilk

#endif  // RILK_OPTIONS_H_
