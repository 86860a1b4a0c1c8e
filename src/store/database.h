// Database is the handle on the database file. Constructing it touches no
// file: the one SQLite connection of a run is opened, with its settings, by
// the first statement that goes through the handle and serves every later
// one. Statements kept prepared on it are finalized by close(). Used from one
// thread at a time.
#ifndef RILK_STORE_DATABASE_H_
#define RILK_STORE_DATABASE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace rilk {

// Owns a prepared statement and finalizes it. Must not outlive the
// connection it was prepared on.
class Statement {
 public:
  Statement() = default;
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~Statement();
  Statement(Statement&& other) noexcept : stmt_(other.release()) {}
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  sqlite3_stmt* get() const { return stmt_; }
  sqlite3_stmt* release();

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Owns a connection and closes it with sqlite3_close_v2.
class Connection {
 public:
  Connection() = default;
  explicit Connection(sqlite3* db) : db_(db) {}
  ~Connection() { (void)close(); }
  Connection(Connection&& other) noexcept : db_(other.db_) {
    other.db_ = nullptr;
  }
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* get() const { return db_; }
  Error close();

 private:
  sqlite3* db_ = nullptr;
};

class Database {
 public:
  // `busy_timeout_ms`: how long a statement waits for a lock that another
  // connection holds before it fails with "database is locked".
  Database(std::string source, int busy_timeout_ms);
  ~Database();  // close(), result ignored
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Finalizes the kept statements and closes the connection, if any.
  // Safe to call more than once.
  Error close();

  // The connection, opened with its settings at the first call. The handle
  // keeps ownership. A failed opening leaves no connection behind; the next
  // call tries again.
  Result<sqlite3*> connection();

  // A statement for `sql` that is finalized as soon as the result goes.
  Result<Statement> prepare(std::string_view sql);

  // The statement for `sql` kept prepared until close(), prepared at the
  // first call. The handle keeps ownership; it comes back reset.
  Result<sqlite3_stmt*> kept(std::string_view sql);

 private:
  struct Kept {
    std::string sql;
    Statement stmt;
  };
  struct BusyWait {
    int64_t timeout_us = 0;
    int64_t started_us = 0;
    uint32_t seed = 0;
  };

  static int waitBusy(void* self, int tries);

  std::string source_;
  BusyWait busy_;  // outlives the connection that calls into it
  Connection connection_;
  std::vector<Kept> kept_;
};

// The error of the last failed call on `db`: its message (or the generic
// text of its result code when the message is empty), followed by ": " and
// the system's reason for open and I/O failures that recorded one.
Error sqliteError(sqlite3* db);

}  // namespace rilk

#endif  // RILK_STORE_DATABASE_H_
