/* Opens the database the way rilk's store connects: the same flags, the
 * same busy timeout and the two pragmas, in that order. `synchronous` is
 * "NORMAL" for the floors; only the sync-free floor passes "OFF".
 *
 * Returns the connection, or NULL after printing the reason. */
#ifndef RILK_BENCH_FLOOR_OPEN_H_
#define RILK_BENCH_FLOOR_OPEN_H_

#include <sqlite3.h>
#include <stdio.h>

static inline sqlite3* floorOpen(const char* path, const char* synchronous) {
  sqlite3* db = NULL;
  if (sqlite3_open_v2(path, &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                          SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX,
                      NULL) != SQLITE_OK) {
    fprintf(stderr, "open %s: %s\n", path, sqlite3_errmsg(db));
    sqlite3_close_v2(db);
    return NULL;
  }
  sqlite3_busy_timeout(db, 5000);
  char pragma[64];
  snprintf(pragma, sizeof pragma, "PRAGMA synchronous = %s;", synchronous);
  if (sqlite3_exec(db, "PRAGMA locking_mode = NORMAL;", NULL, NULL, NULL) !=
          SQLITE_OK ||
      sqlite3_exec(db, pragma, NULL, NULL, NULL) != SQLITE_OK) {
    fprintf(stderr, "%s: %s\n", path, sqlite3_errmsg(db));
    sqlite3_close_v2(db);
    return NULL;
  }
  return db;
}

#endif /* RILK_BENCH_FLOOR_OPEN_H_ */
