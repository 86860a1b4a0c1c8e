#include "path.h"

#include <gtest/gtest.h>

namespace rilk {
namespace {

TEST(CleanPathTest, LexicalRules) {
  struct Case {
    const char* path;
    const char* clean;
  };
  const Case cases[] = {
      {"", "."},
      {".", "."},
      {"/", "/"},
      {"//", "/"},
      {"a", "a"},
      {"a/", "a"},
      {"/a//b///c/", "/a/b/c"},
      {"./a/./b/.", "a/b"},
      {"/a/b/../c", "/a/c"},
      {"a/..", "."},
      {"/a/..", "/"},
      {"a/../..", ".."},
      {"../../a", "../../a"},
      {"a/b/../../../c", "../c"},
      {"/..", "/"},
      {"/../../a/..", "/"},
      {"/../.rilk.db", "/.rilk.db"},
      {"..a/.b/...", "..a/.b/..."},
      {"/home/u\xff/.rilk.db", "/home/u\xff/.rilk.db"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cleanPath(c.path), c.clean) << '"' << c.path << '"';
  }
}

TEST(JoinPathTest, DropsAnEmptyDirectoryAndCleans) {
  struct Case {
    const char* dir;
    const char* clean;
  };
  const Case cases[] = {
      {"/home/u", "/home/u/.rilk.db"},
      {"/home/u/", "/home/u/.rilk.db"},
      {"/", "/.rilk.db"},
      {"//", "/.rilk.db"},
      {"", ".rilk.db"},
      {"rel/../x", "x/.rilk.db"},
      {".", ".rilk.db"},
      {"/home/./u/../v", "/home/v/.rilk.db"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(joinPath(c.dir, ".rilk.db"), c.clean) << '"' << c.dir << '"';
  }
}

}  // namespace
}  // namespace rilk
