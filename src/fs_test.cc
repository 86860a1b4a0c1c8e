#include "fs.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

namespace rilk {
namespace {

// A file system made of a map of paths to file ids and a map of directory
// paths to their entry names.
class FakeFileSystem : public FileSystem {
 public:
  std::map<std::string, FileId> files;
  std::map<std::string, std::vector<std::string>> dirs;
  std::map<std::string, int> open_errors;
  std::string cwd;

  Result<FileId> stat(const std::string& path) override {
    auto it = files.find(path);
    if (it == files.end()) return {{}, fileError("stat", path, ENOENT)};
    return {it->second, {}};
  }
  Result<PathStatus> status(const std::string& path) override {
    return {{files.contains(path), false, 0}, {}};
  }
  Result<FileId> lstat(const std::string& path) override { return stat(path); }
  std::string currentDir() override { return cwd; }

  class FakeDir : public Dir {
   public:
    FakeDir(std::vector<std::string> names, FileId id)
        : names_(std::move(names)), id_(id) {}
    Result<std::vector<std::string>> names(int max) override {
      std::vector<std::string> batch;
      while (next_ < names_.size() && static_cast<int>(batch.size()) < max) {
        batch.push_back(names_[next_++]);
      }
      return {batch, {}};
    }
    Result<FileId> stat() override { return {id_, {}}; }

   private:
    std::vector<std::string> names_;
    size_t next_ = 0;
    FileId id_;
  };

  Result<std::unique_ptr<Dir>> openDir(const std::string& path) override {
    if (auto e = open_errors.find(path); e != open_errors.end()) {
      return {nullptr, fileError("open", path, e->second)};
    }
    auto it = dirs.find(path);
    if (it == dirs.end()) return {nullptr, fileError("open", path, ENOENT)};
    return {std::make_unique<FakeDir>(it->second, files.at(path)), {}};
  }
};

constexpr FileId kRoot{1, 2};
constexpr FileId kHome{1, 10};
constexpr FileId kWork{1, 20};

// "/" holds "home"; "/home" holds 250 other entries and then "work"; the
// current directory is /home/work.
FakeFileSystem workTree() {
  FakeFileSystem fs;
  fs.files = {{".", kWork}, {"/", kRoot}, {"..", kHome}, {"../..", kRoot},
              {"../home", kHome}, {"../../home", kHome}, {"../work", kWork}};
  std::vector<std::string> home_entries;
  for (int i = 0; i < 250; ++i) {
    std::string name = "other" + std::to_string(i);
    home_entries.push_back(name);
    fs.files["../" + name] = FileId{1, static_cast<ino_t>(1000 + i)};
  }
  home_entries.emplace_back("work");
  fs.dirs = {{"..", home_entries}, {"../..", {"tmp", "home"}}};
  fs.files["../../tmp"] = FileId{1, 30};
  return fs;
}

TEST(WorkingDirTest, PwdWinsOnlyWhenItIsTheSameFile) {
  FakeFileSystem fs = workTree();
  fs.cwd = "/home/work";
  fs.files["/link/to/work"] = kWork;
  fs.files["link/to/work"] = kWork;  // relative, yet the same file
  fs.files["/home"] = kHome;

  struct Case {
    const char* pwd;
    std::string expected;
  };
  const Case cases[] = {
      {"/link/to/work", "/link/to/work"},
      {nullptr, "/home/work"},
      {"", "/home/work"},
      {"link/to/work", "/home/work"},  // relative
      {"/home", "/home/work"},         // another directory
      {"/gone", "/home/work"},         // stale
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pwd ? c.pwd : "(unset)");
    Result<std::string> dir = workingDir(fs, c.pwd);
    EXPECT_TRUE(dir.error.ok()) << dir.error.text();
    EXPECT_EQ(dir.value, c.expected);
  }
}

TEST(WorkingDirTest, WalksUpWhenTheSystemCannotSay) {
  FakeFileSystem fs = workTree();
  fs.cwd = "";  // no answer
  Result<std::string> dir = workingDir(fs, nullptr);
  EXPECT_TRUE(dir.error.ok()) << dir.error.text();
  EXPECT_EQ(dir.value, "/home/work");

  fs.cwd = "(unreachable)/home/work";  // not absolute: not used
  EXPECT_EQ(workingDir(fs, nullptr).value, "/home/work");

  fs.files["."] = kRoot;
  EXPECT_EQ(workingDir(fs, nullptr).value, "/");
}

TEST(WorkingDirTest, Errors) {
  struct Case {
    const char* name;
    void (*breakIt)(FakeFileSystem&);
    std::string text;
    ErrorKind kind = ErrorKind::kOther;
  };
  const Case cases[] = {
      {"dot", [](FakeFileSystem& fs) { fs.files.erase("."); },
       "stat .: no such file or directory"},
      {"root", [](FakeFileSystem& fs) { fs.files.erase("/"); },
       "stat /: no such file or directory"},
      {"parent cannot be opened",
       [](FakeFileSystem& fs) { fs.open_errors["../.."] = EACCES; },
       "open ../..: permission denied"},
      {"removed directory",
       [](FakeFileSystem& fs) { fs.dirs[".."].pop_back(); }, "EOF",
       ErrorKind::kVanishedDirectory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem fs = workTree();
    c.breakIt(fs);
    Result<std::string> dir = workingDir(fs, nullptr);
    EXPECT_EQ(dir.error.text(), c.text);
    EXPECT_TRUE(dir.error.is(c.kind));
  }
}

TEST(WorkingDirTest, ParentPathsStopShortOf1024Characters) {
  // A chain of directories, each found in its parent, that never reaches
  // the root.
  FakeFileSystem fs;
  fs.files = {{".", FileId{1, 100}}, {"/", kRoot}};
  std::string parent = "..";
  for (int level = 1; level <= 400; ++level, parent = "../" + parent) {
    fs.files[parent] = FileId{1, static_cast<ino_t>(100 + level)};
    fs.dirs[parent] = {"d"};
    fs.files[parent + "/d"] = FileId{1, static_cast<ino_t>(100 + level - 1)};
  }
  EXPECT_EQ(workingDir(fs, nullptr).error.text(), "file name too long");
}

// The status that decides whether a first run makes the schema, on real
// files: a missing path is no error, a file that is not a directory in the
// middle of a path is.
TEST(PathStatusTest, RealFiles) {
  std::string root = std::filesystem::temp_directory_path() / "rilk-fs-XXXXXX";
  ASSERT_NE(::mkdtemp(root.data()), nullptr);
  std::ofstream(root + "/empty").close();
  std::ofstream(root + "/three") << "abc";
  struct Case {
    std::string path;
    bool exists, regular;
    long long size;
    std::string error;
  };
  const Case cases[] = {
      {root + "/missing", false, false, 0, ""},
      {root + "/empty", true, true, 0, ""},
      {root + "/three", true, true, 3, ""},
      {root, true, false, -1, ""},
      {root + "/three/x", false, false, 0,
       "stat " + root + "/three/x: not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Result<PathStatus> got = systemFileSystem().status(c.path);
    EXPECT_EQ(got.error.text(), c.error);
    EXPECT_EQ(got.value.exists, c.exists);
    EXPECT_EQ(got.value.regular, c.regular);
    if (c.size >= 0) {
      EXPECT_EQ(got.value.size, c.size);
    }
  }
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace rilk
