// The option parser over any argument vector, and the quoting its messages
// use: no crash, an outcome of the three kinds, a message of the three
// forms about one of the arguments, and a quoted value that is a printable
// double-quoted text.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"
#include "utf8.h"

namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The quoted form: double quotes around printable UTF-8, with every quote
// and backslash inside escaped.
void checkQuoted(std::string_view q) {
  if (q.size() < 2 || q.front() != '"' || q.back() != '"') std::abort();
  std::string_view inner = q.substr(1, q.size() - 2);
  for (size_t i = 0; i < inner.size();) {
    const auto byte = static_cast<unsigned char>(inner[i]);
    if (byte < 0x20 || byte == 0x7f) std::abort();
    if (byte == '\\') {
      if (i + 1 >= inner.size()) std::abort();  // a dangling escape
      i += 2;
      continue;
    }
    if (byte == '"') std::abort();  // unescaped
    rilk::Utf8Step s = rilk::decodeUtf8(inner.substr(i));
    if (!s.valid || s.length <= 0) std::abort();
    i += static_cast<size_t>(s.length);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The arguments are the input split at NUL bytes.
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words;
  size_t start = 0;
  for (size_t i = 0; i <= input.size(); ++i) {
    if (i == input.size() || input[i] == '\0') {
      words.push_back(input.substr(start, i - start));
      start = i + 1;
    }
  }
  std::vector<std::string_view> args(words.begin(), words.end());

  checkQuoted(rilk::quote(input));

  rilk::ParseOutcome outcome = rilk::parseOptions(args);
  using Kind = rilk::ParseOutcome::Kind;
  switch (outcome.kind) {
    case Kind::kOk:
    case Kind::kHelp:
      if (!outcome.message.empty()) std::abort();
      return 0;
    case Kind::kRejected:
      break;
    default:
      std::abort();
  }
  const std::string& m = outcome.message;
  bool about_an_argument = false;
  for (std::string_view arg : args) {
    std::string_view name =
        startsWith(arg, "--") ? arg.substr(2) : arg.substr(arg.empty() ? 0 : 1);
    if (m == "bad flag syntax: " + std::string(arg)) {
      about_an_argument = true;
    } else if (startsWith(m, "flag provided but not defined: -")) {
      std::string_view shown = std::string_view(m).substr(32);
      if (!shown.empty() && startsWith(name, shown) &&
          (name.size() == shown.size() || name[shown.size()] == '=')) {
        about_an_argument = true;
      }
    } else if (startsWith(name, "add=")) {
      std::string want = "invalid boolean value " +
                         rilk::quote(name.substr(4)) + " for -add: parse error";
      if (m == want) about_an_argument = true;
    }
  }
  if (!about_an_argument) std::abort();
  return 0;
}
