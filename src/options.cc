#include "options.h"

#include <array>
#include <utility>

#include "unicode.h"
#include "utf8.h"

namespace rilk {
namespace {

constexpr std::string_view kAddName = "add";

ParseOutcome rejected(std::string message) {
  ParseOutcome outcome;
  outcome.kind = ParseOutcome::Kind::kRejected;
  outcome.message = std::move(message);
  return outcome;
}

// The accepted spellings of a boolean value; anything else is a parse error.
bool parseBool(std::string_view text, bool& value) {
  static constexpr std::array<std::string_view, 6> kTrue = {
      "1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::array<std::string_view, 6> kFalse = {
      "0", "f", "F", "FALSE", "false", "False"};
  for (std::string_view t : kTrue) {
    if (text == t) return value = true, true;
  }
  for (std::string_view f : kFalse) {
    if (text == f) return value = false, true;
  }
  return false;
}

void appendHex(std::string& out, char32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    out.push_back(kDigits[(value >> shift) & 0xF]);
  }
}

}  // namespace

ParseOutcome parseOptions(const std::vector<std::string_view>& args) {
  ParseOutcome outcome;
  for (std::string_view arg : args) {
    if (arg.size() < 2 || arg[0] != '-') break;
    if (arg == "--") break;
    // Not empty: "--" alone was handled above.
    std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
    if (name[0] == '-' || name[0] == '=') {
      return rejected("bad flag syntax: " + std::string(arg));
    }
    bool has_value = false;
    std::string_view value;
    // Searching from 1 keeps a leading "=" in the name; it was refused above.
    if (size_t eq = name.find('=', 1); eq != std::string_view::npos) {
      has_value = true;
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    if (name != kAddName) {
      if (name == "help" || name == "h") {
        outcome.kind = ParseOutcome::Kind::kHelp;
        return outcome;
      }
      return rejected("flag provided but not defined: -" + std::string(name));
    }
    if (!has_value) {
      outcome.options.add = true;
    } else if (!parseBool(value, outcome.options.add)) {
      return rejected("invalid boolean value " + quote(value) + " for -" +
                      std::string(kAddName) + ": parse error");
    }
  }
  return outcome;
}

std::string usageText(std::string_view program) {
  std::string text = "Usage of ";
  text += program;
  text += ":\n  -add\n    \taddition mode\n";
  return text;
}

std::string quote(std::string_view value) {
  std::string out = "\"";
  while (!value.empty()) {
    const Utf8Step step = decodeUtf8(value);
    if (!step.valid) {
      out += "\\x";
      appendHex(out, static_cast<unsigned char>(value[0]), 2);
    } else if (step.code == '"' || step.code == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(step.code));
    } else if (isPrintable(step.code)) {
      out.append(value.substr(0, step.length));
    } else if (step.code >= 7 && step.code <= 13) {
      out.push_back('\\');
      out.push_back("abtnvfr"[step.code - 7]);
    } else if (step.code < ' ') {
      out += "\\x";
      appendHex(out, step.code, 2);
    } else if (step.code < 0x10000) {
      out += "\\u";
      appendHex(out, step.code, 4);
    } else {
      out += "\\U";
      appendHex(out, step.code, 8);
    }
    // An invalid byte decodes with length 1, so the loop always advances.
    value.remove_prefix(step.length);
  }
  out.push_back('"');
  return out;
}

}  // namespace rilk
