// Record mode and the run flow, end to end: the built rilk in a crafted user
// database, against real database files.

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child.h"
#include "sandbox.h"

namespace rilk::test {
namespace {

namespace fs = std::filesystem;

const std::string kUsage = std::string("Usage of ") + RILK_BINARY +
                           ":\n  -add\n    \taddition mode\n";

class RecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!canUnshare()) GTEST_SKIP() << "user namespaces are not available";
  }

  RunResult add(const std::string& cwd, std::vector<std::string> env = {}) {
    RunOptions options;
    options.args = {"-add"};
    options.cwd = cwd;
    options.env = std::move(env);
    return sandbox_.run(options);
  }

  std::vector<std::string> dirs() {
    return query(sandbox_.dbFile(), "SELECT dir FROM dirs ORDER BY rowid");
  }

  Sandbox sandbox_;
};

void expectOk(const RunResult& r) {
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

void expectPanic(const RunResult& r, const std::string& text) {
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "panic: " + text + "\n");
  EXPECT_EQ(r.out, "");
}


TEST_F(RecordTest, FirstRunCreatesTheSchemaAndRecordsSilently) {
  std::string dir = sandbox_.makeDir("work/project");
  std::string before = utcNow();
  expectOk(add(dir, {"-PWD"}));
  std::string after = utcNow();

  EXPECT_EQ(query(sandbox_.dbFile(),
                  "SELECT type, name, tbl_name, sql FROM sqlite_master "
                  "ORDER BY rowid"),
            (std::vector<std::string>{
                "table|dirs|dirs|CREATE TABLE dirs\n    (dir text, date text)",
                // SQLite keeps an index's text from its name on.
                "index|idx|dirs|CREATE UNIQUE INDEX idx ON dirs (dir)"}));
  std::vector<std::string> rows =
      query(sandbox_.dbFile(), "SELECT dir, typeof(date), date FROM dirs");
  ASSERT_EQ(rows.size(), 1u);
  std::string date = rows[0].substr(rows[0].rfind('|') + 1);
  EXPECT_EQ(rows[0], dir + "|text|" + date);
  ASSERT_EQ(date.size(), 19u);
  EXPECT_GE(date, before);
  EXPECT_LE(date, after);
  // No journal is left behind.
  EXPECT_FALSE(fs::exists(sandbox_.dbFile() + "-journal"));
}

TEST_F(RecordTest, RecordingAgainKeepsOneRowWithTheLaterDate) {
  std::string a = sandbox_.makeDir("a");
  std::string b = sandbox_.makeDir("b");
  expectOk(add(a));
  execute(sandbox_.dbFile(), "UPDATE dirs SET date = '2001-01-01 00:00:00'");
  expectOk(add(b));
  expectOk(add(a));
  EXPECT_EQ(query(sandbox_.dbFile(),
                  "SELECT dir, date > '2001-01-01 00:00:00' FROM dirs "
                  "ORDER BY dir"),
            (std::vector<std::string>{a + "|1", b + "|1"}));
}

TEST_F(RecordTest, WorkingDirectoryFollowsPwdOnlyWhenItNamesTheSameFile) {
  std::string real = sandbox_.makeDir("real");
  std::string other = sandbox_.makeDir("other");
  std::string link = sandbox_.root() + "/link";
  fs::create_directory_symlink(real, link);

  struct Case {
    const char* name;
    std::vector<std::string> env;
    std::string recorded;
  };
  const Case cases[] = {
      {"through a symbolic link", {"PWD=" + link}, link},
      {"unset", {"-PWD"}, real},
      {"empty", {"PWD="}, real},
      {"relative", {"PWD=real"}, real},
      {"naming another directory", {"PWD=" + other}, real},
      {"stale", {"PWD=" + sandbox_.root() + "/gone"}, real},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(sandbox_.dbFile());
    expectOk(add(real, c.env));
    EXPECT_EQ(dirs(), std::vector<std::string>{c.recorded});
  }
}

TEST_F(RecordTest, ArgumentsDecideTheModeAndRejectionsTouchNothing) {
  std::string dir = sandbox_.makeDir("d");
  // Words after -add are left unread.
  RunOptions options;
  options.cwd = dir;
  options.args = {"-add", "some", "words"};
  expectOk(sandbox_.run(options));
  EXPECT_EQ(dirs(), std::vector<std::string>{dir});
  fs::remove(sandbox_.dbFile());

  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case rejected[] = {
      {{"-x"}, "flag provided but not defined: -x\n" + kUsage},
      {{"-add=yes"}, "invalid boolean value \"yes\" for -add: parse error\n" +
                         kUsage},
      {{"---add"}, "bad flag syntax: ---add\n" + kUsage},
      {{"--help"}, kUsage},
  };
  for (const Case& c : rejected) {
    SCOPED_TRACE(c.args[0]);
    options.args = c.args;
    RunResult r = sandbox_.run(options);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(fs::exists(sandbox_.dbFile()));
  }
}

TEST_F(RecordTest, DatabaseLivesInTheHomeOfTheUserDatabase) {
  std::string dir = sandbox_.makeDir("w");
  struct Case {
    const char* name;
    std::string passwd_home;
    std::string db_file;
  };
  const Case cases[] = {
      {"trailing slash", sandbox_.home() + "/", sandbox_.dbFile()},
      {"dot elements", sandbox_.home() + "/./x/..", sandbox_.dbFile()},
      {"empty: the working directory", "", dir + "/.rilk.db"},
      {"relative to the working directory", "sub", dir + "/sub/.rilk.db"},
  };
  fs::create_directory(dir + "/sub");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sandbox_.setPasswdHome(c.passwd_home);
    // HOME has no say.
    expectOk(add(dir, {"HOME=" + sandbox_.root()}));
    EXPECT_EQ(query(c.db_file, "SELECT dir FROM dirs"),
              std::vector<std::string>{dir});
    fs::remove(c.db_file);
  }
  EXPECT_FALSE(fs::exists(sandbox_.root() + "/.rilk.db"));
}

TEST_F(RecordTest, AnEmptyFileGetsTheSchema) {
  std::string dir = sandbox_.makeDir("d");
  { std::ofstream touch(sandbox_.dbFile()); }
  expectOk(add(dir));
  EXPECT_EQ(dirs(), std::vector<std::string>{dir});
}

TEST_F(RecordTest, FailuresEndInOneReport) {
  std::string dir = sandbox_.makeDir("d");
  auto runIn = [&](const std::string& db_setup) {
    fs::remove_all(sandbox_.dbFile());
    if (db_setup == "directory") fs::create_directory(sandbox_.dbFile());
    if (db_setup == "garbage") {
      std::ofstream(sandbox_.dbFile()) << "this is not a database, just text "
                                          "that is long enough to be read\n";
    }
    if (db_setup == "other table") {
      execute(sandbox_.dbFile(), "CREATE TABLE other (x)");
    }
    return add(dir);
  };
  expectPanic(runIn("directory"),
              "unable to open database file: is a directory");
  expectPanic(runIn("garbage"), "file is not a database");
  // A file with content is never repaired.
  expectPanic(runIn("other table"), "no such table: dirs");
  EXPECT_EQ(query(sandbox_.dbFile(), "SELECT name FROM sqlite_master"),
            std::vector<std::string>{"other"});
}

TEST_F(RecordTest, UserDatabaseFailures) {
  std::string dir = sandbox_.makeDir("d");
  sandbox_.setPasswdHome(sandbox_.home(), /*known=*/false);
  expectPanic(add(dir), "user: unknown userid 0");

  sandbox_.setPasswdHome(sandbox_.root() + "/missing");
  expectPanic(add(dir),
              "unable to open database file: no such file or directory");
  EXPECT_FALSE(fs::exists(sandbox_.root() + "/missing"));
}

TEST_F(RecordTest, RemovedWorkingDirectory) {
  std::string dir = sandbox_.makeDir("doomed");
  RunOptions options;
  options.cwd = dir;
  RunResult r = sandbox_.run(
      options, {"sh", "-c", "rmdir \"$PWD\" && exec \"$0\" -add", RILK_BINARY});
  // The removed directory is no longer among its parent's entries.
  expectPanic(r, "EOF");
  // The schema was made before the working directory was looked for.
  EXPECT_EQ(dirs(), std::vector<std::string>{});
}

TEST_F(RecordTest, LockedDatabaseFailsAfterTheBusyTimeout) {
  std::string a = sandbox_.makeDir("a");
  std::string b = sandbox_.makeDir("b");
  expectOk(add(a));

  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(sandbox_.dbFile().c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
            SQLITE_OK);
  time_t start = ::time(nullptr);
  RunResult r = add(b);
  time_t waited = ::time(nullptr) - start;
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);

  expectPanic(r, "database is locked");
  EXPECT_GE(waited, 4);
  EXPECT_EQ(dirs(), std::vector<std::string>{a});
}

// Runs rilk with standard error on a pipe whose reader has gone; returns
// the status as Sandbox::run does.
int runWithClosedStderr(const Sandbox& sandbox, std::vector<std::string> args) {
  RunOptions options;
  std::vector<std::string> command = {RILK_BINARY};
  command.insert(command.end(), args.begin(), args.end());
  std::vector<std::string> argv = sandbox.wrap(options, command);
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  ::close(fds[0]);
  ChildOptions child;
  child.err.fd = fds[1];
  const pid_t pid = spawnChild(argv, child);
  ::close(fds[1]);
  return pid > 0 ? waitChild(pid) : -1;
}

TEST_F(RecordTest, OnlyTheReportOutlivesAReaderThatHasGone) {
  // The usage text dies of the broken pipe, as any output would...
  EXPECT_EQ(runWithClosedStderr(sandbox_, {"-x"}), 128 + SIGPIPE);
  // ...but a failure still ends with status 2.
  sandbox_.setPasswdHome(sandbox_.home(), /*known=*/false);
  EXPECT_EQ(runWithClosedStderr(sandbox_, {"-add"}), 2);
}

class PlainUserTest : public RecordTest {
 protected:
  void SetUp() override {
    if (!isRoot()) GTEST_SKIP() << "switching to a plain uid needs root";
    ASSERT_EQ(::chown(sandbox_.home().c_str(), kPlainUid, kPlainUid), 0);
  }

  RunResult addAsPlainUser(const std::string& cwd) {
    RunOptions options;
    options.args = {"-add"};
    options.cwd = cwd;
    options.as_plain_user = true;
    return sandbox_.run(options);
  }
};

TEST_F(PlainUserTest, PermissionFailures) {
  std::string dir = sandbox_.makeDir("d");
  // A home where the file cannot be made. SQLite retries read-only after
  // the refused create, so the reason it keeps is that of the retry.
  ::chmod(sandbox_.home().c_str(), 0555);
  expectPanic(addAsPlainUser(dir),
              "unable to open database file: no such file or directory");
  EXPECT_FALSE(fs::exists(sandbox_.dbFile()));
  ::chmod(sandbox_.home().c_str(), 0755);

  expectOk(addAsPlainUser(dir));
  std::optional<std::string> before = readFile(sandbox_.dbFile());

  // A read-only database file.
  ::chmod(sandbox_.dbFile().c_str(), 0444);
  expectPanic(addAsPlainUser(dir), "attempt to write a readonly database");
  ::chmod(sandbox_.dbFile().c_str(), 0644);

  // A read-only home: the journal cannot be made beside the file.
  ::chmod(sandbox_.home().c_str(), 0555);
  std::string other = sandbox_.makeDir("other");
  expectPanic(addAsPlainUser(other), "attempt to write a readonly database");
  ::chmod(sandbox_.home().c_str(), 0755);
  EXPECT_EQ(readFile(sandbox_.dbFile()), before);

  // A working directory that cannot be searched.
  std::string closed = sandbox_.makeDir("closed");
  ::chmod(closed.c_str(), 0);
  expectPanic(addAsPlainUser(closed), "stat .: permission denied");
  EXPECT_EQ(readFile(sandbox_.dbFile()), before);
}

}  // namespace
}  // namespace rilk::test
