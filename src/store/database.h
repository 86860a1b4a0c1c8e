// Database is the handle on the database file. Constructing it touches no
// file: the one SQLite connection of a run is opened, with its settings, by
// the first statement that goes through the handle and serves every later
// one. Statements kept prepared on it are finalized by close(). Used from one
// thread at a time.
#ifndef RILK_STORE_DATABASE_H_
#define RILK_STORE_DATABASE_H_

#include <string>

#include "error.h"

namespace rilk {

class Database {
 public:
  explicit Database(std::string source);
  ~Database();  // close(), result ignored
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Finalizes the kept statements and closes the connection, if any.
  // Safe to call more than once.
  Error close();

  // ... (connection access for the store operations)
};

}  // namespace rilk

#endif  // RILK_STORE_DATABASE_H_
