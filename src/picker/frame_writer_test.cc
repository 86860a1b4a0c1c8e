#include "picker/frame_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen.h"

namespace rilk {
namespace {

// Steps of a script: a line to write, or one of these two.
const std::string kFlush = "<flush>";
const std::string kRestart = "<restart>";

using namespace test::screen;

struct Case {
  const char* name;
  std::vector<std::string> script;
  std::vector<std::string> writes;  // every call of the output, in order
  int area_height;
};

const Case kCases[] = {
    {"three lines, two lines, then a last line after restart",
     {"A", "B", "C", kFlush, "D", "E", kFlush, kRestart, "F", kFlush},
     {CL + "A" + NL + CL + "B" + NL + CL + "C" + NL,
      UP + UP + UP + CL + "D" + DN + CL + "E" + DN + CL + DN,
      times(3, UP + CL) + CL + "F" + NL},
     1},
    {"a longer frame extends the area",
     {"A", kFlush, "B", "C", kFlush},
     {CL + "A" + NL, UP + CL + "B" + DN + CL + "C" + NL},
     2},
    {"a line with CR or LF is refused and the next moves up",
     {"A", "B\nX", "\rC", "C", kFlush},
     {CL + "A" + NL + CL + "C" + NL},
     2},
    {"restart with no accepted line blanks downwards and keeps the restart",
     {"A", "B", kFlush, kRestart, "x\r", kFlush, "F", kFlush},
     {CL + "A" + NL + CL + "B" + NL, CL + DN + CL + DN,
      UP + UP + times(2, UP + CL) + CL + "F" + NL},
     1},
    {"an empty text clears its line",
     {"", kFlush, "", kFlush},
     {CL + NL, UP + CL + DN},
     1},
    {"flush with nothing pending writes nothing", {kFlush, kFlush}, {}, 0},
};

TEST(FrameWriterTest, Scripts) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> writes;
    FrameWriter writer([&](std::string_view bytes) {
      writes.emplace_back(bytes);
      return Error();
    });
    for (const std::string& step : c.script) {
      if (step == kFlush) {
        EXPECT_TRUE(writer.flush().ok());
      } else if (step == kRestart) {
        writer.restart();
      } else {
        bool refused = step.find_first_of("\r\n") != std::string::npos;
        EXPECT_EQ(writer.writeLine(step).ok(), !refused) << step;
      }
    }
    EXPECT_EQ(writes, c.writes);
    EXPECT_EQ(writer.areaHeight(), c.area_height);
  }
}

TEST(FrameWriterTest, FailedWriteReturnsItsErrorAndIsNotSentAgain) {
  std::vector<std::string> writes;
  bool fail = true;
  FrameWriter writer([&](std::string_view bytes) {
    writes.emplace_back(bytes);
    return fail ? Error("write /dev/tty: input/output error") : Error();
  });
  EXPECT_TRUE(writer.writeLine("A").ok());
  EXPECT_EQ(writer.flush().text(), "write /dev/tty: input/output error");
  fail = false;
  EXPECT_TRUE(writer.flush().ok());
  EXPECT_EQ(writes, std::vector<std::string>{CL + "A" + NL});
}

}  // namespace
}  // namespace rilk
