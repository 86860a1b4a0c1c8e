/* The path of the database file, looked up the way rilk looks it up: the
 * home directory of the real user id from the user database (getpwuid_r),
 * never $HOME, joined with ".rilk.db". Shared by the floor programs and the
 * generator, which must all see the file that rilk sees.
 *
 * floorDbPath returns a malloc'd path, or NULL after printing the reason. */
#ifndef RILK_BENCH_FLOOR_HOME_H_
#define RILK_BENCH_FLOOR_HOME_H_

#include <errno.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kFloorMaxEntryBuffer = 1 << 20 };

static inline char* floorDbPath(void) {
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  size_t size = suggested == -1 ? 1024
                : suggested > 0 && suggested <= kFloorMaxEntryBuffer
                    ? (size_t)suggested
                    : (size_t)kFloorMaxEntryBuffer;
  uid_t uid = getuid();
  for (;;) {
    char* buffer = malloc(size);
    if (buffer == NULL) return NULL;
    struct passwd entry;
    struct passwd* found = NULL;
    int rc = getpwuid_r(uid, &entry, buffer, size, &found);
    if (rc == ERANGE && size * 2 <= kFloorMaxEntryBuffer) {
      free(buffer);
      size *= 2;
      continue;
    }
    if (rc != 0 || found == NULL) {
      fprintf(stderr, "no user database entry for uid %d\n", (int)uid);
      free(buffer);
      return NULL;
    }
    const char* home = entry.pw_dir != NULL ? entry.pw_dir : "";
    size_t length = strlen(home);
    char* path = malloc(length + sizeof("/.rilk.db"));
    if (path != NULL) {
      memcpy(path, home, length);
      /* The benchmark homes are absolute and clean; rilk's lexical clean-up
       * would leave them as they are. */
      strcpy(path + length, length > 0 && home[length - 1] == '/'
                                ? ".rilk.db"
                                : "/.rilk.db");
    }
    free(buffer);
    return path;
  }
}

#endif /* RILK_BENCH_FLOOR_HOME_H_ */
