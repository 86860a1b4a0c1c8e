// Files for tests: a temporary directory that goes with its scope, and
// whole-file reads and writes.
#ifndef RILK_TESTS_SUPPORT_FILES_H_
#define RILK_TESTS_SUPPORT_FILES_H_

#include <optional>
#include <string>

namespace rilk::test {

// A fresh directory under the system's temporary directory, named
// "<prefix>-XXXXXX". Its destructor first gives every directory below it
// its owner's rights again, so that whatever a test made read-only or
// unreachable goes too: no test leaves anything behind.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The whole content of a file, or nullopt when it cannot be read.
std::optional<std::string> readFile(const std::string& path);

// Replaces the file's content with `bytes`; fails the test if it cannot.
void writeFile(const std::string& path, const std::string& bytes);

}  // namespace rilk::test

#endif  // RILK_TESTS_SUPPORT_FILES_H_
