// SQLite for tests: a second connection to a database file, opened as
// another process would open it, to seed and inspect what the program
// leaves. Every failure fails the test.
#ifndef RILK_TESTS_SUPPORT_SQL_H_
#define RILK_TESTS_SUPPORT_SQL_H_

#include <string>
#include <vector>

struct sqlite3;

namespace rilk::test {

// A connection to `path`, closed when the SqlFile goes: read-write, the
// file created if missing, unless `read_only`.
class SqlFile {
 public:
  explicit SqlFile(const std::string& path, bool read_only = false);
  ~SqlFile();
  SqlFile(const SqlFile&) = delete;
  SqlFile& operator=(const SqlFile&) = delete;

  // Runs one or more statements.
  void exec(const std::string& sql);
  // Every row of `sql`, its columns joined with "|" (NULL shown as "NULL").
  std::vector<std::string> rows(const std::string& sql);

 private:
  sqlite3* db_ = nullptr;
  std::string path_;
};

// The rows of `sql` on a read-only connection to `db_file`.
std::vector<std::string> query(const std::string& db_file,
                               const std::string& sql);
// Runs statements on a connection of their own.
void execute(const std::string& db_file, const std::string& sql);

// The current UTC time as SQLite's datetime('now') writes it, to the
// second: "YYYY-MM-DD HH:MM:SS".
std::string utcNow();

}  // namespace rilk::test

#endif  // RILK_TESTS_SUPPORT_SQL_H_
