// Runs against a broken or unreachable database: each ends with one report
// of its exact text and status 2, and where the run could not write, the
// file is byte for byte as it was.

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sandbox.h"

namespace rilk::test {
namespace {

namespace fs = std::filesystem;

// A database as the program leaves it, with `rows` older entries.
void seed(const std::string& db, int rows = 3) {
  std::string sql =
      "CREATE TABLE dirs\n    (dir text, date text);"
      "CREATE UNIQUE INDEX\n    idx ON dirs (dir);";
  for (int i = 0; i < rows; ++i) {
    sql += "INSERT INTO dirs VALUES('/old/" + std::to_string(i) +
           "', '2020-01-01 00:00:0" + std::to_string(i % 10) + "');";
  }
  execute(db, sql);
}

void expectPanic(const RunResult& r, const std::string& text) {
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "panic: " + text + "\n");
  EXPECT_EQ(r.out, "");
}

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!canUnshare()) GTEST_SKIP() << "user namespaces are not available";
  }
};

// What a case makes of a fresh sandbox before the run.
using Prepare = std::function<void(Sandbox&)>;

struct Case {
  const char* name;
  Prepare prepare;
  std::vector<std::string> args;  // {"-add"}: record mode; {}: a listing
  std::string text;
  bool plain_user = false;  // the run needs file permissions to hold
};

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.plain_user && !isRoot()) {
      std::printf("[ skipped  ] %s: needs real root\n", c.name);
      continue;
    }
    Sandbox sandbox;
    c.prepare(sandbox);
    // The bytes at the path, when it leads to a readable file.
    std::optional<std::string> before = readFile(sandbox.dbFile());
    RunOptions options;
    options.args = c.args;
    options.cwd = sandbox.makeDir("work");
    options.as_plain_user = c.plain_user;
    RunResult r = sandbox.run(options);
    expectPanic(r, c.text);
    EXPECT_EQ(readFile(sandbox.dbFile()), before) << "the file changed";
    EXPECT_FALSE(fs::exists(sandbox.dbFile() + "-journal"));
    std::printf("[ observed ] %s: %s", c.name, r.err.c_str());
  }
}

TEST_F(FaultTest, UnusableFilesEndInOneReportAndStayUnchanged) {
  const std::vector<Case> cases = {
      {"a directory at the path",
       [](Sandbox& s) { fs::create_directory(s.dbFile()); },
       {"-add"},
       "unable to open database file: is a directory"},
      {"a dangling symbolic link",
       [](Sandbox& s) {
         fs::create_symlink(s.root() + "/gone/rilk.db", s.dbFile());
       },
       {"-add"},
       "unable to open database file: no such file or directory"},
      {"a symbolic link loop",
       [](Sandbox& s) {
         fs::create_symlink(s.home() + "/.loop", s.dbFile());
         fs::create_symlink(s.dbFile(), s.home() + "/.loop");
       },
       {"-add"},
       "unable to open database file: too many levels of symbolic links"},
      {"a file of random bytes",
       [](Sandbox& s) {
         std::mt19937 random(7);
         std::string bytes(8192, '\0');
         for (char& b : bytes) b = static_cast<char>(random());
         writeFile(s.dbFile(), bytes);
       },
       {"-add"},
       "file is not a database"},
      {"a database cut to its first 1,000 bytes",
       [](Sandbox& s) {
         seed(s.dbFile(), 200);
         fs::resize_file(s.dbFile(), 1000);
       },
       {"-add"},
       "database disk image is malformed"},
      {"a NULL dir in a listing",
       [](Sandbox& s) {
         seed(s.dbFile());
         execute(s.dbFile(), "INSERT INTO dirs VALUES(NULL, '2021-01-01')");
       },
       {},
       "sql: Scan error on column index 0, name \"dir\": converting NULL to "
       "string is unsupported"},
      {"a read-only database file",
       [](Sandbox& s) {
         seed(s.dbFile());
         ASSERT_EQ(::chown(s.dbFile().c_str(), kPlainUid, kPlainUid), 0);
         ASSERT_EQ(::chown(s.home().c_str(), kPlainUid, kPlainUid), 0);
         ::chmod(s.dbFile().c_str(), 0444);
       },
       {"-add"},
       "attempt to write a readonly database",
       true},
      {"a read-only home directory",
       [](Sandbox& s) {
         seed(s.dbFile());
         ASSERT_EQ(::chown(s.dbFile().c_str(), kPlainUid, kPlainUid), 0);
         ASSERT_EQ(::chown(s.home().c_str(), kPlainUid, kPlainUid), 0);
         ::chmod(s.home().c_str(), 0555);
       },
       {"-add"},
       "attempt to write a readonly database",
       true},
  };
  runCases(cases);
}

// The home directory is a tiny tmpfs that a filler file has made full. The
// recording fails and changes nothing; once the filler is gone, the next
// one works.
TEST_F(FaultTest, FullDiskFailsTheRecordingAndLosesNoRow) {
  Sandbox sandbox;
  const std::string seeded = sandbox.root() + "/seed.db";
  seed(seeded, 50);
  const std::string work = sandbox.makeDir("work");
  // $1 the program, $2 the sandbox root, $3 the working directory; the
  // working directory of the script is the tmpfs home.
  static const char kScript[] = R"sh(
bin=$1 root=$2 work=$3 home=$PWD
cp "$root/seed.db" .rilk.db || exit 10
dd if=/dev/zero of=fill bs=4096 2>/dev/null
cp .rilk.db "$root/full-before.db"
cd "$work"
"$bin" -add 2>"$root/full.err"
echo $? >"$root/full.status"
cp "$home/.rilk.db" "$root/full-after.db"
ls -a "$home" >"$root/full.ls"
rm "$home/fill"
"$bin" -add 2>"$root/freed.err"
echo $? >"$root/freed.status"
cp "$home/.rilk.db" "$root/freed-after.db"
)sh";
  RunOptions options;
  options.setup = "mount -t tmpfs -o size=256k rilk-full \"$3\"";
  RunResult r = sandbox.run(
      options, {"sh", "-c", kScript, "sh", RILK_BINARY, sandbox.root(), work});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string& root = sandbox.root();
  EXPECT_EQ(readFile(root + "/full.status"), "2\n");
  EXPECT_EQ(readFile(root + "/full.err"), "panic: database or disk is full\n");
  EXPECT_EQ(readFile(root + "/full-after.db"), readFile(seeded));
  EXPECT_EQ(readFile(root + "/full-before.db"), readFile(seeded));
  EXPECT_EQ(readFile(root + "/full.ls"), ".\n..\n.rilk.db\nfill\n")
      << "a journal was left behind";
  std::printf("[ observed ] a full disk: %s",
              readFile(root + "/full.err").value_or("").c_str());

  EXPECT_EQ(readFile(root + "/freed.status"), "0\n");
  EXPECT_EQ(readFile(root + "/freed.err"), "");
  const std::string after = root + "/freed-after.db";
  EXPECT_EQ(query(after, "PRAGMA integrity_check"),
            std::vector<std::string>{"ok"});
  EXPECT_EQ(query(after, "SELECT count(*) FROM dirs WHERE dir LIKE '/old/%'"),
            std::vector<std::string>{"50"});
  EXPECT_EQ(
      query(after, "SELECT count(*) FROM dirs WHERE dir = '" + work + "'"),
      std::vector<std::string>{"1"});
}

// Another process holds the file's exclusive lock for longer than the busy
// timeout: a recording and a listing, run side by side, both give up.
TEST_F(FaultTest, LockHeldPastTheBusyTimeout) {
  Sandbox sandbox;
  seed(sandbox.dbFile());
  const std::optional<std::string> before = readFile(sandbox.dbFile());
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(sandbox.dbFile().c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
            SQLITE_OK);

  RunResult record, list;
  std::thread recorder([&] {
    RunOptions options;
    options.args = {"-add"};
    options.cwd = sandbox.makeDir("work");
    record = sandbox.run(options);
  });
  std::thread lister([&] { list = sandbox.run(RunOptions{}); });
  recorder.join();
  lister.join();
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);

  expectPanic(record, "database is locked");
  expectPanic(list, "database is locked");
  EXPECT_EQ(readFile(sandbox.dbFile()), before);
}

}  // namespace
}  // namespace rilk::test
