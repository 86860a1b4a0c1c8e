/* floor-list: the least program that reads what rilk's pick mode reads:
 * the user database lookup, the store's connection, its query, and every
 * row printed on standard output. */
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>

#include "floor_home.h"
#include "floor_open.h"

int main(void) {
  char* path = floorDbPath();
  if (path == NULL) return 2;
  sqlite3* db = floorOpen(path, "NORMAL");
  if (db == NULL) return 2;
  sqlite3_stmt* stmt = NULL;
  int rc = sqlite3_prepare_v2(db,
                              "SELECT dir FROM\n"
                              "     dirs ORDER BY date DESC, rowid DESC LIMIT 10",
                              -1, &stmt, NULL);
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      fwrite(sqlite3_column_text(stmt, 0), 1,
             (size_t)sqlite3_column_bytes(stmt, 0), stdout);
      fputc('\n', stdout);
    }
  }
  if (rc != SQLITE_DONE) fprintf(stderr, "%s\n", sqlite3_errmsg(db));
  sqlite3_finalize(stmt);
  sqlite3_close_v2(db);
  free(path);
  return rc == SQLITE_DONE ? 0 : 2;
}
