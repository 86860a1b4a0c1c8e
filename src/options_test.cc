#include "options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace rilk {
namespace {

using namespace std::string_literals;
using Kind = ParseOutcome::Kind;

struct Case {
  std::vector<std::string> args;
  Kind kind;
  bool add;             // for kOk
  std::string message;  // for kRejected
};

std::string badBool(const std::string& quoted) {
  return "invalid boolean value " + quoted + " for -add: parse error";
}

const Case kCases[] = {
    // Where option parsing ends.
    {{}, Kind::kOk, false, ""},
    {{"-add"}, Kind::kOk, true, ""},
    {{"--add"}, Kind::kOk, true, ""},
    {{"-add", "some", "words", "-x"}, Kind::kOk, true, ""},
    {{"dir", "-add"}, Kind::kOk, false, ""},
    {{"--", "-add"}, Kind::kOk, false, ""},
    {{"-add", "--", "-x"}, Kind::kOk, true, ""},
    {{"-", "-add"}, Kind::kOk, false, ""},
    {{"", "-add"}, Kind::kOk, false, ""},
    {{"-add", "false"}, Kind::kOk, true, ""},
    {{"-add=1", "-x"}, Kind::kRejected, false,
     "flag provided but not defined: -x"},

    // Boolean values; the last occurrence wins.
    {{"-add=1"}, Kind::kOk, true, ""},
    {{"-add=t"}, Kind::kOk, true, ""},
    {{"-add=T"}, Kind::kOk, true, ""},
    {{"--add=TRUE"}, Kind::kOk, true, ""},
    {{"-add=true"}, Kind::kOk, true, ""},
    {{"-add=True"}, Kind::kOk, true, ""},
    {{"-add=0"}, Kind::kOk, false, ""},
    {{"-add=f"}, Kind::kOk, false, ""},
    {{"-add=F"}, Kind::kOk, false, ""},
    {{"-add=FALSE"}, Kind::kOk, false, ""},
    {{"-add=false"}, Kind::kOk, false, ""},
    {{"-add=False"}, Kind::kOk, false, ""},
    {{"-add=0", "-add"}, Kind::kOk, true, ""},
    {{"-add", "-add=false"}, Kind::kOk, false, ""},
    {{"-add=yes"}, Kind::kRejected, false, badBool(R"("yes")")},
    {{"-add=on"}, Kind::kRejected, false, badBool(R"("on")")},
    {{"-add="}, Kind::kRejected, false, badBool(R"("")")},
    {{"-add=tRUE"}, Kind::kRejected, false, badBool(R"("tRUE")")},
    {{"-add= 1"}, Kind::kRejected, false, badBool(R"(" 1")")},
    {{"-add==1"}, Kind::kRejected, false, badBool(R"("=1")")},

    // Help requests, with or without a value, end parsing at once.
    {{"-h"}, Kind::kHelp, false, ""},
    {{"-help"}, Kind::kHelp, false, ""},
    {{"--help"}, Kind::kHelp, false, ""},
    {{"-help=x"}, Kind::kHelp, false, ""},
    {{"--h="}, Kind::kHelp, false, ""},
    {{"-add", "-h", "-x"}, Kind::kHelp, false, ""},
    {{"-x", "-h"}, Kind::kRejected, false, "flag provided but not defined: -x"},

    // Unknown names: the name only, with one dash, case-sensitive.
    {{"-x"}, Kind::kRejected, false, "flag provided but not defined: -x"},
    {{"--x=1"}, Kind::kRejected, false, "flag provided but not defined: -x"},
    {{"-ADD"}, Kind::kRejected, false, "flag provided but not defined: -ADD"},
    {{"-ad"}, Kind::kRejected, false, "flag provided but not defined: -ad"},
    {{"-add2=1"}, Kind::kRejected, false,
     "flag provided but not defined: -add2"},
    {{"-Help"}, Kind::kRejected, false, "flag provided but not defined: -Help"},

    // Bad syntax: the whole argument, unchanged.
    {{"---add"}, Kind::kRejected, false, "bad flag syntax: ---add"},
    {{"---"}, Kind::kRejected, false, "bad flag syntax: ---"},
    {{"-=1"}, Kind::kRejected, false, "bad flag syntax: -=1"},
    {{"--="}, Kind::kRejected, false, "bad flag syntax: --="},
    {{"-="}, Kind::kRejected, false, "bad flag syntax: -="},

    // Quoting of rejected values.
    {{R"(-add=a"b)"}, Kind::kRejected, false, badBool(R"("a\"b")")},
    {{R"(-add=a\b)"}, Kind::kRejected, false, badBool(R"("a\\b")")},
    {{"-add=\a\b\t\n\v\f\r"}, Kind::kRejected, false,
     badBool(R"("\a\b\t\n\v\f\r")")},
    {{"-add=\0\x01\x06\x0e\x1b\x1f"s}, Kind::kRejected, false,
     badBool(R"("\x00\x01\x06\x0e\x1b\x1f")")},
    {{"-add=\x7f"}, Kind::kRejected, false, badBool(R"("\u007f")")},
    {{"-add=\xc2\x85\xc2\xa0\xc2\xad"}, Kind::kRejected, false,  // C1, Zs, Cf
     badBool(R"("\u0085\u00a0\u00ad")")},
    {{"-add=\xe2\x80\x8b\xef\xbf\xbf"}, Kind::kRejected, false,  // U+200B, FFFF
     badBool(R"("\u200b\uffff")")},
    {{"-add=\xf3\xa0\x80\x81\xf4\x8f\xbf\xbf"}, Kind::kRejected, false,
     badBool(R"("\U000e0001\U0010ffff")")},
    {{"-add=caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x98\x80\xef\xbf\xbd"},
     Kind::kRejected, false,
     badBool("\"caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x98\x80\xef\xbf\xbd\"")},
    {{"-add=\xff\x80z"}, Kind::kRejected, false, badBool(R"("\xff\x80z")")},
    {{"-add=\xc3"}, Kind::kRejected, false, badBool(R"("\xc3")")},
    {{"-add=\xe6\x97z"}, Kind::kRejected, false, badBool(R"("\xe6\x97z")")},
    {{"-add=\xc0\xaf"}, Kind::kRejected, false, badBool(R"("\xc0\xaf")")},
    {{"-add=\xed\xa0\x80"}, Kind::kRejected, false,
     badBool(R"("\xed\xa0\x80")")},
    {{"-add=\xf4\x90\x80\x80"}, Kind::kRejected, false,
     badBool(R"("\xf4\x90\x80\x80")")},
};

TEST(OptionsTest, ParseTable) {
  for (const Case& c : kCases) {
    std::vector<std::string_view> args(c.args.begin(), c.args.end());
    std::string shown;
    for (const std::string& a : c.args) shown += quote(a) + " ";
    SCOPED_TRACE(shown);
    ParseOutcome got = parseOptions(args);
    EXPECT_EQ(got.kind, c.kind);
    if (c.kind == Kind::kOk) {
      EXPECT_EQ(got.options.add, c.add);
    }
    EXPECT_EQ(got.message, c.message);
  }
}

TEST(OptionsTest, UsageTextNamesProgramAsInvoked) {
  EXPECT_EQ(usageText("./bin/rilk"),
            "Usage of ./bin/rilk:\n  -add\n    \taddition mode\n");
}

}  // namespace
}  // namespace rilk
