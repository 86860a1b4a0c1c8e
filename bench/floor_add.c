/* floor-add DIR: the least program that records DIR the way `rilk -add`
 * does: the user database lookup, the store's connection, its REPLACE text
 * with DIR bound as text, and close. Nothing else, so that rilk's time and
 * memory can be read as ratios against it.
 *
 * Built a second time with FLOOR_SYNCHRONOUS "OFF" as floor-add-nosync: a
 * recording that never waits for the disk, kept for comparison only. */
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "floor_home.h"
#include "floor_open.h"

#ifndef FLOOR_SYNCHRONOUS
#define FLOOR_SYNCHRONOUS "NORMAL"
#endif

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  char* path = floorDbPath();
  if (path == NULL) return 2;
  sqlite3* db = floorOpen(path, FLOOR_SYNCHRONOUS);
  if (db == NULL) return 2;
  sqlite3_stmt* stmt = NULL;
  int rc = sqlite3_prepare_v2(db,
                              "REPLACE INTO\n"
                              "    dirs(dir, date)\n"
                              "    VALUES(?, datetime('now'))",
                              -1, &stmt, NULL);
  if (rc == SQLITE_OK) {
    sqlite3_bind_text(stmt, 1, argv[1], (int)strlen(argv[1]),
                      SQLITE_TRANSIENT);
    rc = sqlite3_step(stmt);
  }
  if (rc != SQLITE_DONE) fprintf(stderr, "%s\n", sqlite3_errmsg(db));
  sqlite3_finalize(stmt);
  sqlite3_close_v2(db);
  free(path);
  return rc == SQLITE_DONE ? 0 : 2;
}
