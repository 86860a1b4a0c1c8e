#include "fs.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rilk {
namespace {

constexpr int kNamesPerBatch = 100;
constexpr size_t kMaxParentPath = 1024;

FileId idOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

class PosixDir : public FileSystem::Dir {
 public:
  PosixDir(DIR* dir, std::string path) : dir_(dir), path_(std::move(path)) {}
  ~PosixDir() override { ::closedir(dir_); }

  Result<std::vector<std::string>> names(int max) override {
    std::vector<std::string> out;
    while (static_cast<int>(out.size()) < max) {
      errno = 0;
      const struct dirent* entry = ::readdir(dir_);
      if (entry == nullptr) {
        if (errno != 0) return {{}, fileError("readdirent", path_, errno)};
        break;
      }
      std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      out.emplace_back(name);
    }
    return {std::move(out), {}};
  }

  Result<FileId> stat() override {
    struct stat st;
    if (::fstat(::dirfd(dir_), &st) != 0) {
      return {{}, fileError("stat", path_, errno)};
    }
    return {idOf(st), {}};
  }

 private:
  DIR* dir_;
  std::string path_;
};

class PosixFileSystem : public FileSystem {
 public:
  Result<PathStatus> status(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return {{}, {}};
      return {{}, fileError("stat", path, errno)};
    }
    return {{true, S_ISREG(st.st_mode), static_cast<long long>(st.st_size)},
            {}};
  }

  Result<FileId> stat(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      return {{}, fileError("stat", path, errno)};
    }
    return {idOf(st), {}};
  }

  Result<FileId> lstat(const std::string& path) override {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      return {{}, fileError("lstat", path, errno)};
    }
    return {idOf(st), {}};
  }

  std::string currentDir() override {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf) == nullptr) return {};
    return buf;
  }

  Result<std::unique_ptr<Dir>> openDir(const std::string& path) override {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return {nullptr, fileError("open", path, errno)};
    return {std::make_unique<PosixDir>(dir, path), {}};
  }
};

// Assembles the path of `dot` by finding each directory's name among its
// parent's entries, up to the root.
Result<std::string> walkUp(FileSystem& fs, FileId dot) {
  Result<FileId> root = fs.stat("/");
  if (!root.error.ok()) return {{}, root.error};
  if (root.value == dot) return {"/", {}};

  std::string dir;
  for (std::string parent = "..";; parent = "../" + parent) {
    if (parent.size() >= kMaxParentPath) {
      return {{}, Error(systemReason(ENAMETOOLONG))};
    }
    Result<std::unique_ptr<FileSystem::Dir>> opened = fs.openDir(parent);
    if (!opened.error.ok()) return {{}, opened.error};
    FileSystem::Dir& entries = *opened.value;

    bool found = false;
    while (!found) {
      Result<std::vector<std::string>> batch = entries.names(kNamesPerBatch);
      if (!batch.error.ok()) return {{}, batch.error};
      // A directory that is not among its parent's entries (it was removed)
      // ends the walk the way running out of entries does.
      if (batch.value.empty()) {
        return {{}, Error("EOF", ErrorKind::kVanishedDirectory)};
      }
      for (const std::string& name : batch.value) {
        Result<FileId> child = fs.lstat(parent + "/" + name);
        if (child.error.ok() && child.value == dot) {
          dir = "/" + name + dir;
          found = true;
          break;
        }
      }
    }

    Result<FileId> here = entries.stat();
    if (!here.error.ok()) return {{}, here.error};
    if (here.value == root.value) return {dir, {}};
    dot = here.value;
  }
}

}  // namespace

FileSystem& systemFileSystem() {
  static PosixFileSystem fs;
  return fs;
}

Result<std::string> workingDir(FileSystem& fs, const char* pwd) {
  Result<FileId> dot = fs.stat(".");
  if (!dot.error.ok()) return {{}, dot.error};

  // The shell's PWD keeps the path by which a symbolic link was entered.
  if (pwd != nullptr && pwd[0] == '/') {
    Result<FileId> named = fs.stat(pwd);
    if (named.error.ok() && named.value == dot.value) return {pwd, {}};
  }

  std::string cwd = fs.currentDir();
  if (!cwd.empty() && cwd[0] == '/') return {std::move(cwd), {}};

  return walkUp(fs, dot.value);
}

}  // namespace rilk
