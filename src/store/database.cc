#include "store/database.h"

#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

namespace rilk {
namespace {

constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                           SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX;
constexpr const char* kPragmas[] = {
    "PRAGMA locking_mode = NORMAL;",
    "PRAGMA synchronous = NORMAL;",
};

// Microseconds, so that a wait is never cut short by a rounded millisecond.
int64_t monotonicUs() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

}  // namespace

// Waits out a lock that another connection holds, for up to the handle's
// busy timeout per lock, trying again every millisecond or so. SQLite's own busy timeout
// backs off to 100 ms between tries; with many runs at once such a waiter
// looks at the lock too seldom, loses every race for it and fails with
// "database is locked" although the lock was free most of the time.
int Database::waitBusy(void* self, int tries) {
  BusyWait& wait = static_cast<Database*>(self)->busy_;
  const int64_t now = monotonicUs();
  if (tries == 0) wait.started_us = now;
  if (now - wait.started_us >= wait.timeout_us) return 0;
  // 0.5 to 1.5 ms, so that waiters that started together spread out.
  wait.seed = wait.seed * 1103515245u + 12345u;
  timespec pause = {0, 500000 + static_cast<long>((wait.seed >> 8) % 1000000)};
  ::nanosleep(&pause, nullptr);
  return 1;
}

Statement::~Statement() { ::sqlite3_finalize(stmt_); }

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    ::sqlite3_finalize(stmt_);
    stmt_ = other.release();
  }
  return *this;
}

sqlite3_stmt* Statement::release() { return std::exchange(stmt_, nullptr); }

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    (void)close();
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Error Connection::close() {
  if (db_ == nullptr) return {};
  // With close_v2 a statement left unfinalized turns the connection into a
  // zombie that goes with its last statement, rather than failing here.
  int rc = ::sqlite3_close_v2(std::exchange(db_, nullptr));
  if (rc != SQLITE_OK) return Error(::sqlite3_errstr(rc));
  return {};
}

Database::Database(std::string source, int busy_timeout_ms)
    : source_(std::move(source)) {
  busy_.timeout_us = int64_t{busy_timeout_ms} * 1000;
}

Database::~Database() { (void)close(); }

Error Database::close() {
  kept_.clear();  // statements go before their connection
  return connection_.close();
}

Result<sqlite3*> Database::connection() {
  if (connection_.get() != nullptr) return {connection_.get(), {}};
  if (::sqlite3_threadsafe() == 0) {
    return {nullptr,
            Error("sqlite library was not compiled for thread-safe operation")};
  }

  sqlite3* raw = nullptr;
  int rc = ::sqlite3_open_v2(source_.c_str(), &raw, kOpenFlags, nullptr);
  Connection opened(raw);  // released on every way out but success
  if (rc != SQLITE_OK) {
    // Without a connection object there is nothing to read the text from.
    if (raw == nullptr) return {nullptr, Error(::sqlite3_errstr(rc))};
    return {nullptr, sqliteError(raw)};
  }
  busy_.seed = static_cast<uint32_t>(::getpid());
  rc = ::sqlite3_busy_handler(raw, &Database::waitBusy, this);
  if (rc != SQLITE_OK) return {nullptr, Error(::sqlite3_errstr(rc))};
  for (const char* pragma : kPragmas) {
    if (::sqlite3_exec(raw, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) {
      return {nullptr, sqliteError(raw)};
    }
  }
  connection_ = std::move(opened);
  return {raw, {}};
}

Result<Statement> Database::prepare(std::string_view sql) {
  Result<sqlite3*> db = connection();
  if (!db.error.ok()) return {{}, db.error};
  sqlite3_stmt* raw = nullptr;
  int rc = ::sqlite3_prepare_v2(db.value, sql.data(),
                                static_cast<int>(sql.size()), &raw, nullptr);
  Statement stmt(raw);
  if (rc != SQLITE_OK) return {{}, sqliteError(db.value)};
  return {std::move(stmt), {}};
}

Result<sqlite3_stmt*> Database::kept(std::string_view sql) {
  for (Kept& k : kept_) {
    if (k.sql == sql) {
      // reset() answers with the last step's error, which was handled then.
      (void)::sqlite3_reset(k.stmt.get());
      ::sqlite3_clear_bindings(k.stmt.get());
      return {k.stmt.get(), {}};
    }
  }
  Result<Statement> stmt = prepare(sql);
  if (!stmt.error.ok()) return {nullptr, stmt.error};
  kept_.push_back({std::string(sql), std::move(stmt.value)});
  return {kept_.back().stmt.get(), {}};
}

Error sqliteError(sqlite3* db) {
  int code = ::sqlite3_errcode(db);
  int extended = ::sqlite3_extended_errcode(db);
  const char* message = ::sqlite3_errmsg(db);
  int system = 0;
  if (code == SQLITE_CANTOPEN ||
      (code == SQLITE_IOERR && extended != SQLITE_IOERR_NOMEM)) {
    system = ::sqlite3_system_errno(db);
  }
  std::string text =
      message != nullptr && *message != '\0' ? message : ::sqlite3_errstr(code);
  if (system != 0) text.append(": ").append(systemReason(system));
  return Error(std::move(text));
}

}  // namespace rilk
