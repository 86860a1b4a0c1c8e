// The directory store: where the database file lives, its schema, recording
// a directory and reading the recent list. Every operation goes through a
// Database handle that main owns for the run.
#ifndef RILK_STORE_STORE_H_
#define RILK_STORE_STORE_H_

#include <string>
#include <string_view>
#include <vector>

#include "error.h"

namespace rilk {

class Database;

// The database file's path: the home directory joined with ".rilk.db",
// cleaned lexically.
std::string dbPath(std::string_view home);

// Creates the table and its unique index in a new file, both or neither,
// in one transaction. A table or index that another run made in the
// meantime is taken as made.
Error create(Database& db);

// Records `dir` with the current time, replacing its earlier row.
Error dirInsert(Database& db, std::string_view dir);

// The recent list: one to nine directories, newest first; the home
// directory, as given, when none is recorded.
Result<std::vector<std::string>> dirList(Database& db,
                                         const std::string& home);

}  // namespace rilk

#endif  // RILK_STORE_STORE_H_
