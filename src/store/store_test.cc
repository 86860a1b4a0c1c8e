#include "store/store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files.h"
#include "sql.h"
#include "store/database.h"

namespace rilk {
namespace {

using test::readFile;
using test::SqlFile;
using test::TempDir;
using test::utcNow;
using test::writeFile;


// The handles' busy timeout: a unit test that meets a lock waits no longer.
constexpr int kBusyMs = 50;
// The home directory that the recent list falls back to.
const std::string kHome = "/home/u";

// Each test gets a fresh directory, removed afterwards.
class StoreTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    path_ = dir_ + "/.rilk.db";
  }

  // A file with the schema and one row per directory, the first listed
  // the newest, one second apart.
  static void seed(const std::string& path,
                   const std::vector<std::string>& dirs) {
    {
      Database db(path, kBusyMs);
      ASSERT_TRUE(create(db).ok());
    }
    // One transaction, so that a seed of many rows waits for one sync.
    std::string inserts = "BEGIN;";
    for (size_t i = 0; i < dirs.size(); ++i) {
      inserts += "INSERT INTO dirs VALUES('" + dirs[i] +
                 "', datetime('2020-01-01 00:00:00', '-" +
                 std::to_string(i) + " seconds'));";
    }
    SqlFile(path).exec(inserts + "COMMIT;");
  }

  TempDir temp_{"rilk-store"};
  const std::string dir_ = temp_.path();
  std::string path_;
};

TEST_F(StoreTest, HandleTouchesNoFileBeforeItsFirstStatement) {
  Database db(path_, kBusyMs);
  EXPECT_TRUE(db.close().ok());
  EXPECT_TRUE(db.close().ok());
  EXPECT_FALSE(std::filesystem::exists(path_));

  Database used(path_, kBusyMs);
  EXPECT_TRUE(create(used).ok());
  EXPECT_TRUE(std::filesystem::exists(path_));
  EXPECT_TRUE(used.close().ok());
  EXPECT_TRUE(used.close().ok());
}

TEST_F(StoreTest, ConnectionSettings) {
  Database db(path_, kBusyMs);
  Result<sqlite3*> conn = db.connection();
  ASSERT_TRUE(conn.error.ok()) << conn.error.text();
  EXPECT_EQ(db.connection().value, conn.value);        // one connection a run
  EXPECT_NE(::sqlite3_db_mutex(conn.value), nullptr);  // serialized

  auto pragma = [&](const char* name) {
    sqlite3_stmt* stmt = nullptr;
    std::string sql = std::string("PRAGMA ") + name;
    EXPECT_EQ(::sqlite3_prepare_v2(conn.value, sql.c_str(), -1, &stmt, nullptr),
              SQLITE_OK);
    EXPECT_EQ(::sqlite3_step(stmt), SQLITE_ROW);
    std::string value =
        reinterpret_cast<const char*>(::sqlite3_column_text(stmt, 0));
    ::sqlite3_finalize(stmt);
    return value;
  };
  // The busy wait is the handle's own (its length is tested with a lock).
  EXPECT_EQ(pragma("locking_mode"), "normal");
  EXPECT_EQ(pragma("synchronous"), "1");  // NORMAL
  EXPECT_EQ(pragma("journal_mode"), "delete");
  EXPECT_EQ(pragma("auto_vacuum"), "0");
  EXPECT_EQ(pragma("encoding"), "UTF-8");

  // Data sources are URI file names.
  Database uri("file:" + dir_ + "/uri.db", kBusyMs);
  EXPECT_TRUE(create(uri).ok());
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/uri.db"));
}

int recordSql(unsigned, void* texts, void*, void* sql) {
  static_cast<std::vector<std::string>*>(texts)->push_back(
      static_cast<const char*>(sql));
  return 0;
}

TEST_F(StoreTest, SendsExactlyTheseStatements) {
  Database db(path_, kBusyMs);
  Result<sqlite3*> conn = db.connection();
  ASSERT_TRUE(conn.error.ok());
  std::vector<std::string> texts;
  ::sqlite3_trace_v2(conn.value, SQLITE_TRACE_STMT, recordSql, &texts);

  ASSERT_TRUE(create(db).ok());
  ASSERT_TRUE(dirInsert(db, "/a").ok());
  ASSERT_TRUE(dirList(db, kHome).error.ok());
  const std::string kRecord =
      "REPLACE INTO\n    dirs(dir, date)\n    VALUES(?, datetime('now'))";
  const std::string kQuery =
      "SELECT dir FROM\n     dirs ORDER BY date DESC, rowid DESC LIMIT 10";
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "BEGIN IMMEDIATE",
                       "CREATE TABLE dirs\n    (dir text, date text)",
                       "CREATE UNIQUE INDEX\n    idx ON dirs (dir)",
                       "COMMIT",
                       kRecord,
                       kQuery,
                   }));

  // Only the recording statement stays prepared.
  sqlite3_stmt* kept = ::sqlite3_next_stmt(conn.value, nullptr);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(std::string(::sqlite3_sql(kept)), texts[4]);
  EXPECT_EQ(::sqlite3_next_stmt(conn.value, kept), nullptr);

  // A second recording on the handle reuses it.
  ASSERT_TRUE(dirInsert(db, "/b").ok());
  EXPECT_EQ(::sqlite3_next_stmt(conn.value, nullptr), kept);
  EXPECT_EQ(::sqlite3_next_stmt(conn.value, kept), nullptr);
  EXPECT_TRUE(db.close().ok());

  // SQLite keeps the table's text as sent and rebuilds the index's from
  // its name on.
  SqlFile sql(path_);
  EXPECT_EQ(sql.rows("SELECT type || ' ' || name || ' ' || tbl_name || ': ' "
                       "|| sql FROM sqlite_master ORDER BY rowid"),
            (std::vector<std::string>{
                "table dirs dirs: CREATE TABLE dirs\n    (dir text, date text)",
                "index idx dirs: CREATE UNIQUE INDEX idx ON dirs (dir)",
            }));
  EXPECT_EQ(sql.rows("SELECT dir FROM dirs ORDER BY dir"),
            (std::vector<std::string>{"/a", "/b"}));
}

TEST_F(StoreTest, RecordingReplacesTheRowWithTheCurrentUtcTime) {
  seed(path_, {"/a", "/b"});
  SqlFile sql(path_);
  sql.exec("UPDATE dirs SET date = '2001-02-03 04:05:06' WHERE dir = '/a'");

  std::string before = utcNow();
  {
    Database db(path_, kBusyMs);
    ASSERT_TRUE(dirInsert(db, "/a").ok());
    ASSERT_TRUE(dirInsert(db, "/new").ok());
  }
  std::string after = utcNow();

  EXPECT_EQ(sql.rows("SELECT dir FROM dirs ORDER BY dir"),
            (std::vector<std::string>{"/a", "/b", "/new"}));
  for (const std::string& date :
       sql.rows("SELECT date FROM dirs WHERE dir IN ('/a', '/new')")) {
    ASSERT_EQ(date.size(), 19u) << date;
    EXPECT_EQ(date, sql.rows("SELECT strftime('%Y-%m-%d %H:%M:%S', '" + date +
                               "')")[0]);
    EXPECT_LE(before, date);
    EXPECT_LE(date, after);
  }
}

TEST_F(StoreTest, RecentList) {
  std::vector<std::string> eleven;
  for (int i = 1; i <= 11; ++i) eleven.push_back("/d" + std::to_string(i));

  struct Case {
    const char* name;
    std::vector<std::string> rows;  // newest first
    std::vector<std::string> list;
  };
  const Case cases[] = {
      {"none: the home directory, not cleaned", {}, {"/home/u/"}},
      {"one", {"/a"}, {"/a"}},
      {"two: the newest is left out", {"/b", "/a"}, {"/a"}},
      {"three", {"/c", "/b", "/a"}, {"/b", "/a"}},
      {"eleven: the 2nd to the 10th",
       eleven,
       {eleven.begin() + 1, eleven.begin() + 10}},
      {"an empty directory", {""}, {""}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir_ + "/" + std::to_string(n++) + ".db";
    seed(path, c.rows);
    Database db(path, kBusyMs);
    Result<std::vector<std::string>> list = dirList(db, "/home/u/");
    ASSERT_TRUE(list.error.ok()) << list.error.text();
    EXPECT_EQ(list.value, c.list);
  }
}

// `cd a; cd b` within one second, and the list in b must offer a, not b.
TEST_F(StoreTest, RowsOfOneSecondListNewestFirst) {
  seed(path_, {});
  test::execute(path_,
                "INSERT INTO dirs VALUES ('/a', '2020-01-01 00:00:00'), "
                "('/b', '2020-01-01 00:00:00'), ('/c', '2020-01-01 00:00:00'), "
                "('/d', '2020-01-01 00:00:00')");
  {
    Database db(path_, kBusyMs);
    EXPECT_EQ(dirList(db, kHome).value, (std::vector<std::string>{"/c", "/b", "/a"}));
  }

  const std::string quick = dir_ + "/quick.db";
  {
    Database db(quick, kBusyMs);
    ASSERT_TRUE(create(db).ok());
    for (const char* dir : {"/x", "/y", "/z", "/y"}) {
      ASSERT_TRUE(dirInsert(db, dir).ok());
    }
  }
  test::execute(quick, "UPDATE dirs SET date = '2020-01-01 00:00:00'");
  Database db(quick, kBusyMs);
  EXPECT_EQ(dirList(db, kHome).value, (std::vector<std::string>{"/z", "/x"}));
}

TEST_F(StoreTest, DirectoriesAreKeptByteForByte) {
  const std::vector<std::string> dirs = {"/a", "/A", "/a/", "", "/x\xff y"};
  {
    Database db(path_, kBusyMs);
    ASSERT_TRUE(create(db).ok());
    for (const std::string& d : dirs) ASSERT_TRUE(dirInsert(db, d).ok());
    ASSERT_TRUE(dirInsert(db, "/a").ok());
  }
  // SQLite keeps the table's text as sent and rebuilds the index's from
  // its name on.
  SqlFile sql(path_);
  EXPECT_EQ(sql.rows("SELECT typeof(dir) || ':' || dir FROM dirs "
                       "ORDER BY dir"),
            (std::vector<std::string>{"text:", "text:/A", "text:/a", "text:/a/",
                                      "text:/x\xff y"}));

  sql.exec("UPDATE dirs SET date = '2000-01-01 00:00:00'");
  sql.exec("UPDATE dirs SET date = '2000-01-01 00:00:01' WHERE dir = '/a'");
  sql.exec("UPDATE dirs SET date = '2000-01-01 00:00:02' WHERE dir = '/A'");
  Database db(path_, kBusyMs);
  Result<std::vector<std::string>> list = dirList(db, kHome);
  ASSERT_TRUE(list.error.ok());
  ASSERT_EQ(list.value.size(), 4u);
  EXPECT_EQ(list.value[0], "/a");
  std::sort(list.value.begin() + 1, list.value.end());
  EXPECT_EQ(list.value,
            (std::vector<std::string>{"/a", "", "/a/", "/x\xff y"}));
}

TEST_F(StoreTest, NullDirectoryFailsTheListing) {
  seed(path_, {"/a", "/b"});
  SqlFile(path_).exec("INSERT INTO dirs VALUES(NULL, '2019-01-01 00:00:00')");
  Database db(path_, kBusyMs);
  EXPECT_EQ(dirList(db, kHome).error.text(),
            "sql: Scan error on column index 0, name \"dir\": converting "
            "NULL to string is unsupported");
}

TEST_F(StoreTest, SteppingErrorFailsTheListing) {
  std::vector<std::string> dirs(50);
  for (int i = 0; i < 50; ++i) dirs[i] = "/d" + std::to_string(i);
  seed(path_, dirs);
  // Page 2 is the table's root: the schema still reads, the rows do not.
  std::string bytes = readFile(path_).value_or("");
  ASSERT_GT(bytes.size(), 8192u);
  bytes.replace(4096, 100, std::string(100, '\xff'));
  writeFile(path_, bytes);

  Database db(path_, kBusyMs);
  EXPECT_EQ(dirList(db, kHome).error.text(), "database disk image is malformed");
}

TEST_F(StoreTest, FilesThatAreNoStore) {
  const std::string junk(300, 'j');
  struct Case {
    const char* name;
    std::string bytes;  // at the path; none: a missing directory
    const char* error;
  };
  const Case cases[] = {
      {"not a database", junk, "file is not a database"},
      {"empty file", "", "no such table: dirs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(path_, c.bytes);
    Database db(path_, kBusyMs);
    EXPECT_EQ(dirInsert(db, "/a").text(), c.error);
    EXPECT_EQ(dirList(db, kHome).error.text(), c.error);
    EXPECT_EQ(readFile(path_), c.bytes);  // never repaired
  }

  // A database without the table.
  std::string other = dir_ + "/other.db";
  SqlFile(other).exec("CREATE TABLE t (x)");
  Database db(other, kBusyMs);
  EXPECT_EQ(dirInsert(db, "/a").text(), "no such table: dirs");
  EXPECT_EQ(dirList(db, kHome).error.text(), "no such table: dirs");
}

// Fails one step of create(): the statement whose authorization names
// `denied` (an object, or a transaction's verb) is refused.
int denyOne(void* denied, int, const char* first, const char*, const char*,
            const char*) {
  return first != nullptr &&
                 std::string(first) == static_cast<const char*>(denied)
             ? SQLITE_DENY
             : SQLITE_OK;
}

// The schema is made whole or not at all: a failure after the table
// statement takes the table back with it.
TEST_F(StoreTest, FailedCreateLeavesNoTable) {
  for (const char* denied : {"idx", "COMMIT", "dirs"}) {
    SCOPED_TRACE(denied);
    std::filesystem::remove(path_);
    {
      Database db(path_, kBusyMs);
      Result<sqlite3*> conn = db.connection();
      ASSERT_TRUE(conn.error.ok());
      ::sqlite3_set_authorizer(conn.value, denyOne,
                               const_cast<char*>(denied));
      EXPECT_EQ(create(db).text(), "not authorized");
      EXPECT_EQ(::sqlite3_get_autocommit(conn.value), 1) << "left open";
    }
    EXPECT_EQ(SqlFile(path_).rows("SELECT name FROM sqlite_master"),
              std::vector<std::string>{});
  }
}

// What create() finds in place when another run got there first: its own
// objects are taken as made, and only they.
TEST_F(StoreTest, CreateOverWhatIsThereAlready) {
  constexpr char kTable[] = "CREATE TABLE dirs\n    (dir text, date text)";
  constexpr char kIndex[] = "CREATE UNIQUE INDEX\n    idx ON dirs (dir)";
  struct Case {
    const char* name;
    std::string schema;  // made before create() runs
    const char* error;   // of create()
    std::vector<std::string> objects;  // afterwards, type|name
  };
  const Case cases[] = {
      {"the whole schema", std::string(kTable) + ";" + kIndex, "",
       {"index|idx", "table|dirs"}},
      {"the table alone", kTable, "", {"index|idx", "table|dirs"}},
      {"a view named dirs", "CREATE VIEW dirs AS SELECT 1",
       "view dirs already exists", {"view|dirs"}},
      {"an index named dirs", "CREATE TABLE t (x); CREATE INDEX dirs ON t (x)",
       "there is already an index named dirs", {"index|dirs", "table|t"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_ + "/" + std::to_string(n++) + ".db";
    SqlFile(path).exec(c.schema);
    {
      Database db(path, kBusyMs);
      EXPECT_EQ(create(db).text(), c.error);
    }
    EXPECT_EQ(SqlFile(path).rows("SELECT type || '|' || name FROM sqlite_master "
                               "ORDER BY type, name"),
              c.objects);
  }
}

TEST_F(StoreTest, FilesThatCannotBeOpened) {
  ASSERT_EQ(::mkdir((dir_ + "/dir.db").c_str(), 0700), 0);
  struct Case {
    std::string path;
    const char* error;
  };
  const Case cases[] = {
      {dir_ + "/missing/.rilk.db",
       "unable to open database file: no such file or directory"},
      {dir_ + "/dir.db", "unable to open database file: is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Database db(c.path, kBusyMs);
    EXPECT_EQ(create(db).text(), c.error);
    EXPECT_EQ(dirInsert(db, "/a").text(), c.error);
    EXPECT_EQ(dirList(db, kHome).error.text(), c.error);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/missing"));
  }
}

// Takes the process's effective user id from root to nobody for its scope,
// so that file permissions bind; a no-op for an ordinary user.
class Unprivileged {
 public:
  Unprivileged() : root_(::geteuid() == 0) {
    if (root_) {
      EXPECT_EQ(::seteuid(65534), 0);
    }
  }
  ~Unprivileged() {
    if (root_) {
      EXPECT_EQ(::seteuid(0), 0);
    }
  }

 private:
  bool root_;
};

TEST_F(StoreTest, ReadOnlyFileOrDirectory) {
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  std::string file = dir_ + "/file.db";
  seed(file, {"/b", "/a"});
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);

  std::string sub = dir_ + "/sub";
  ASSERT_EQ(::mkdir(sub.c_str(), 0777), 0);
  std::string in_sub = sub + "/.rilk.db";
  seed(in_sub, {"/b", "/a"});
  ASSERT_EQ(::chmod(in_sub.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(sub.c_str(), 0555), 0);  // no room for a journal

  for (const std::string& path : {file, in_sub}) {
    SCOPED_TRACE(path);
    std::optional<std::string> before = readFile(path);
    {
      Unprivileged nobody;
      Database db(path, kBusyMs);
      EXPECT_EQ(dirInsert(db, "/c").text(),
                "attempt to write a readonly database");
      Result<std::vector<std::string>> list = dirList(db, kHome);
      EXPECT_TRUE(list.error.ok()) << list.error.text();
      EXPECT_EQ(list.value, std::vector<std::string>{"/a"});
    }
    EXPECT_EQ(readFile(path), before);
  }
}

TEST_F(StoreTest, LockedFileFailsAfterTheBusyTimeout) {
  seed(path_, {"/a"});
  SqlFile other(path_);
  other.exec("BEGIN IMMEDIATE");
  other.exec("INSERT INTO dirs VALUES('/other', '2021-01-01 00:00:00')");

  Database db(path_, kBusyMs);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(dirInsert(db, "/b").text(), "database is locked");
  // It waited the whole timeout for the lock, not a moment less.
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(kBusyMs));
  other.exec("ROLLBACK");
  EXPECT_EQ(other.rows("SELECT dir FROM dirs"),
            std::vector<std::string>{"/a"});
}

// The joining and cleaning rules themselves are the path tests'.
TEST_F(StoreTest, DbPathJoinsTheHomeDirectory) {
  EXPECT_EQ(dbPath("/home/u/"), "/home/u/.rilk.db");
  EXPECT_EQ(dbPath(""), ".rilk.db");
}

}  // namespace
}  // namespace rilk
