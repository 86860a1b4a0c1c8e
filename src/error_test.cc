#include "error.h"

#include <errno.h>

#include <gtest/gtest.h>

namespace rilk {
namespace {

TEST(SystemReasonTest, LowerCaseWords) {
  struct Case {
    int err;
    const char* reason;
  };
  const Case cases[] = {
      {ENOENT, "no such file or directory"},
      {EACCES, "permission denied"},
      {ENOTDIR, "not a directory"},
      {EISDIR, "is a directory"},
      {ENAMETOOLONG, "file name too long"},
      {EIO, "input/output error"},
      {ENOTTY, "inappropriate ioctl for device"},
      {ENOSPC, "no space left on device"},
      // Beyond the table: the C library's words, lower-cased.
      {EXDEV, "invalid cross-device link"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(systemReason(c.err), c.reason) << c.err;
  }
}

TEST(FileErrorTest, OperationPathAndReason) {
  EXPECT_EQ(fileError("stat", ".", EACCES).text(), "stat .: permission denied");
  EXPECT_TRUE(Error().ok());
  EXPECT_EQ(Error().text(), "");
}

}  // namespace
}  // namespace rilk
