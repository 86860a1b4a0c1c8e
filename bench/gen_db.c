/* gen-db PATH N [PREFIX [LENGTH]]: writes a new database at PATH in rilk's
 * exact schema, holding N distinct directories PREFIX/d0000000,
 * PREFIX/d0000001, ... (PREFIX "/bench" unless given) with distinct dates
 * one second apart, the last one newest. With LENGTH each directory is
 * padded to LENGTH bytes with "/" and then "x"s: the long entries that the
 * picker must show without slowing down. An existing file at PATH is
 * replaced.
 *
 * The rows go in one transaction; rilk itself never uses one, but a million
 * autocommit recordings would take hours. */
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* 2001-09-09 01:46:40 UTC: far enough back that a recording made while the
 * benchmark runs is always the newest row. */
static const time_t kFirstDate = 1000000000;

static int fail(sqlite3* db, const char* what) {
  fprintf(stderr, "gen-db: %s: %s\n", what, sqlite3_errmsg(db));
  sqlite3_close_v2(db);
  return 2;
}

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    fprintf(stderr, "usage: %s PATH N [PREFIX [LENGTH]]\n", argv[0]);
    return 2;
  }
  const char* path = argv[1];
  char* end = NULL;
  long n = strtol(argv[2], &end, 10);
  if (*argv[2] == '\0' || *end != '\0' || n < 0) {
    fprintf(stderr, "gen-db: bad row count %s\n", argv[2]);
    return 2;
  }
  const char* prefix = argc >= 4 ? argv[3] : "/bench";
  long length = 0;
  if (argc == 5) {
    length = strtol(argv[4], &end, 10);
    if (*argv[4] == '\0' || *end != '\0' || length < 0) {
      fprintf(stderr, "gen-db: bad length %s\n", argv[4]);
      return 2;
    }
  }
  size_t dir_size = (size_t)length + 4096;
  char* dir = malloc(dir_size);
  if (dir == NULL) {
    fprintf(stderr, "gen-db: out of memory\n");
    return 2;
  }
  unlink(path);

  sqlite3* db = NULL;
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      NULL) != SQLITE_OK)
    return fail(db, path);
  if (sqlite3_exec(db, "CREATE TABLE dirs\n    (dir text, date text)", NULL,
                   NULL, NULL) != SQLITE_OK ||
      sqlite3_exec(db, "CREATE UNIQUE INDEX\n    idx ON dirs (dir)", NULL,
                   NULL, NULL) != SQLITE_OK)
    return fail(db, "schema");
  if (sqlite3_exec(db, "BEGIN", NULL, NULL, NULL) != SQLITE_OK)
    return fail(db, "begin");
  sqlite3_stmt* insert = NULL;
  if (sqlite3_prepare_v2(db, "INSERT INTO dirs(dir, date) VALUES(?, ?)", -1,
                         &insert, NULL) != SQLITE_OK)
    return fail(db, "prepare");
  for (long i = 0; i < n; ++i) {
    char date[32];
    int dir_length = snprintf(dir, 4096, "%s/d%07ld", prefix, i);
    time_t when = kFirstDate + (time_t)i;
    struct tm utc;
    gmtime_r(&when, &utc);
    size_t date_length = strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &utc);
    if (dir_length < 0 || dir_length >= 4096) {
      fprintf(stderr, "gen-db: prefix too long\n");
      return 2;
    }
    if (dir_length < length) {
      dir[dir_length++] = '/';
      memset(dir + dir_length, 'x', (size_t)(length - dir_length));
      dir_length = (int)length;
    }
    sqlite3_bind_text(insert, 1, dir, dir_length, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, date, (int)date_length, SQLITE_TRANSIENT);
    if (sqlite3_step(insert) != SQLITE_DONE) return fail(db, "insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  free(dir);
  if (sqlite3_exec(db, "COMMIT", NULL, NULL, NULL) != SQLITE_OK)
    return fail(db, "commit");
  if (sqlite3_close_v2(db) != SQLITE_OK) {
    fprintf(stderr, "gen-db: close failed\n");
    return 2;
  }
  return 0;
}
