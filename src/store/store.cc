#include "store/store.h"

#include <sqlite3.h>

#include "path.h"
#include "store/database.h"

namespace rilk {
namespace {

constexpr std::string_view kDbName = ".rilk.db";

constexpr std::string_view kCreateTable =
    "CREATE TABLE dirs\n    (dir text, date text)";
constexpr std::string_view kCreateIndex =
    "CREATE UNIQUE INDEX\n    idx ON dirs (dir)";
constexpr std::string_view kRecord =
    "REPLACE INTO\n    dirs(dir, date)\n    VALUES(?, datetime('now'))";
// Dates have whole seconds; within one second the row id keeps recording
// order, since REPLACE gives a recorded directory's row the next one.
constexpr std::string_view kRecent =
    "SELECT dir FROM\n     dirs ORDER BY date DESC, rowid DESC LIMIT 10";

// Prepares, steps once and finalizes.
Error exec(Database& db, std::string_view sql) {
  Result<Statement> stmt = db.prepare(sql);
  if (!stmt.error.ok()) return stmt.error;
  int rc = ::sqlite3_step(stmt.value.get());
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    return sqliteError(::sqlite3_db_handle(stmt.value.get()));
  }
  return {};
}

// Whether the schema holds an object of this type ("table", "index") and
// name. Asked only after a statement that makes one has failed.
constexpr std::string_view kSchemaHas =
    "SELECT 1 FROM sqlite_master WHERE type = ?1 AND name = ?2";

bool schemaHas(Database& db, std::string_view type, std::string_view name) {
  Result<Statement> stmt = db.prepare(kSchemaHas);
  if (!stmt.error.ok()) return false;
  sqlite3_stmt* query = stmt.value.get();
  return ::sqlite3_bind_text(query, 1, type.data(),
                             static_cast<int>(type.size()),
                             SQLITE_STATIC) == SQLITE_OK &&
         ::sqlite3_bind_text(query, 2, name.data(),
                             static_cast<int>(name.size()),
                             SQLITE_STATIC) == SQLITE_OK &&
         ::sqlite3_step(query) == SQLITE_ROW;
}

// exec() for a statement that makes one schema object. Another first run
// may have made that object since run control found the file missing; a
// statement that fails while the object is there counts as done. Another
// object of that name (a view named dirs) is no such object, and its error
// stands.
Error execUnlessMade(Database& db, std::string_view sql,
                     std::string_view type, std::string_view name) {
  Error e = exec(db, sql);
  if (!e.ok() && schemaHas(db, type, name)) return {};
  return e;
}

}  // namespace

std::string dbPath(std::string_view home) { return joinPath(home, kDbName); }

Error create(Database& db) {
  // One transaction: a run that is killed, or a disk that fills, between the
  // two statements must not leave the table without its index for good.
  Result<sqlite3*> conn = db.connection();
  if (!conn.error.ok()) return conn.error;
  if (::sqlite3_exec(conn.value, "BEGIN IMMEDIATE", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
    return sqliteError(conn.value);
  }
  Error e = execUnlessMade(db, kCreateTable, "table", "dirs");
  if (e.ok()) e = execUnlessMade(db, kCreateIndex, "index", "idx");
  if (e.ok() && ::sqlite3_exec(conn.value, "COMMIT", nullptr, nullptr,
                               nullptr) != SQLITE_OK) {
    e = sqliteError(conn.value);
  }
  if (!e.ok()) {
    // SQLite may have rolled back already; then this fails, and that is
    // the same outcome.
    (void)::sqlite3_exec(conn.value, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  return e;
}

Error dirInsert(Database& db, std::string_view dir) {
  Result<sqlite3_stmt*> stmt = db.kept(kRecord);
  if (!stmt.error.ok()) return stmt.error;
  sqlite3* conn = ::sqlite3_db_handle(stmt.value);
  // A non-null pointer keeps an empty directory an empty text, not NULL.
  if (::sqlite3_bind_text(stmt.value, 1, dir.empty() ? "" : dir.data(),
                          static_cast<int>(dir.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
    return sqliteError(conn);
  }
  int rc = ::sqlite3_step(stmt.value);
  if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
    return sqliteError(conn);
  }
  return {};
}

Result<std::vector<std::string>> dirList(Database& db,
                                         const std::string& home) {
  Result<Statement> stmt = db.prepare(kRecent);
  if (!stmt.error.ok()) return {{}, stmt.error};

  sqlite3_stmt* query = stmt.value.get();
  std::vector<std::string> rows;
  for (;;) {
    int rc = ::sqlite3_step(query);
    if (rc == SQLITE_DONE) break;
    // Anything but a row or the end would cut the list short unseen.
    if (rc != SQLITE_ROW) return {{}, sqliteError(::sqlite3_db_handle(query))};
    if (::sqlite3_column_type(query, 0) == SQLITE_NULL) {
      return {{},
              Error("sql: Scan error on column index 0, name \"dir\": "
                    "converting NULL to string is unsupported")};
    }
    const unsigned char* text = ::sqlite3_column_text(query, 0);
    if (text == nullptr) {  // out of memory while converting
      return {{}, sqliteError(::sqlite3_db_handle(query))};
    }
    int size = ::sqlite3_column_bytes(query, 0);
    rows.emplace_back(reinterpret_cast<const char*>(text),
                      static_cast<size_t>(size));
  }

  if (rows.empty()) return {{home}, {}};
  if (rows.size() > 1) rows.erase(rows.begin());  // the newest is left out
  return {std::move(rows), {}};
}

}  // namespace rilk
