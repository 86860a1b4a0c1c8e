// The working directory, found from the process's own state: PWD when it
// names the same file as ".", else the system's absolute path, else a walk
// up the parent directories. The few system calls sit behind FileSystem so
// that a test can stand in for them.
#ifndef RILK_FS_H_
#define RILK_FS_H_

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"

namespace rilk {

// What identifies a file: equal device and inode numbers mean the same file.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId&) const = default;
};

// What a path holds, following symbolic links.
struct PathStatus {
  bool exists = false;
  bool regular = false;  // a regular file, of `size` bytes
  long long size = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Status following symbolic links; the error is "stat PATH: reason".
  virtual Result<FileId> stat(const std::string& path) = 0;
  // What the path holds; a missing path is no error. Other errors read
  // "stat PATH: reason".
  virtual Result<PathStatus> status(const std::string& path) = 0;
  // Status not following them; errors are not looked at.
  virtual Result<FileId> lstat(const std::string& path) = 0;
  // The system's absolute path of the current directory, or empty.
  virtual std::string currentDir() = 0;

  class Dir {
   public:
    virtual ~Dir() = default;
    // Up to `max` further entry names; none at the end.
    virtual Result<std::vector<std::string>> names(int max) = 0;
    // Status of the opened directory itself.
    virtual Result<FileId> stat() = 0;
  };
  // The error is "open PATH: reason".
  virtual Result<std::unique_ptr<Dir>> openDir(const std::string& path) = 0;
};

// The real one.
FileSystem& systemFileSystem();

// `pwd` is the value of PWD, or null when it is not set.
Result<std::string> workingDir(FileSystem& fs, const char* pwd);

}  // namespace rilk

#endif  // RILK_FS_H_
