#include "sql.h"

#include <sqlite3.h>
#include <time.h>

#include <gtest/gtest.h>

namespace rilk::test {

SqlFile::SqlFile(const std::string& path, bool read_only) : path_(path) {
  const int flags = read_only ? SQLITE_OPEN_READONLY
                              : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (::sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "open " << path << ": " << ::sqlite3_errmsg(db_);
  }
}

SqlFile::~SqlFile() { ::sqlite3_close_v2(db_); }

void SqlFile::exec(const std::string& sql) {
  char* message = nullptr;
  if (::sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) !=
      SQLITE_OK) {
    ADD_FAILURE() << path_ << ": " << sql << ": "
                  << (message ? message : ::sqlite3_errmsg(db_));
  }
  ::sqlite3_free(message);
}

std::vector<std::string> SqlFile::rows(const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3_stmt* stmt = nullptr;
  if (::sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) !=
      SQLITE_OK) {
    ADD_FAILURE() << path_ << ": " << sql << ": " << ::sqlite3_errmsg(db_);
    return rows;
  }
  int rc;
  while ((rc = ::sqlite3_step(stmt)) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < ::sqlite3_column_count(stmt); ++i) {
      if (i > 0) row += "|";
      if (::sqlite3_column_type(stmt, i) == SQLITE_NULL) {
        row += "NULL";
      } else {
        const auto* text =
            reinterpret_cast<const char*>(::sqlite3_column_text(stmt, i));
        row.append(text, static_cast<size_t>(::sqlite3_column_bytes(stmt, i)));
      }
    }
    rows.push_back(row);
  }
  if (rc != SQLITE_DONE) {
    ADD_FAILURE() << path_ << ": " << sql << ": " << ::sqlite3_errmsg(db_);
  }
  ::sqlite3_finalize(stmt);
  return rows;
}

std::vector<std::string> query(const std::string& db_file,
                               const std::string& sql) {
  return SqlFile(db_file, /*read_only=*/true).rows(sql);
}

void execute(const std::string& db_file, const std::string& sql) {
  SqlFile(db_file).exec(sql);
}

std::string utcNow() {
  time_t now = ::time(nullptr);
  tm utc;
  ::gmtime_r(&now, &utc);
  char text[32];
  ::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  return text;
}

}  // namespace rilk::test
