// The home directory of the invoking user, as the system's user database
// gives it for the real user id; the environment is never asked. The lookup
// is made at the first request of the process and its outcome, directory or
// error, kept for every later one. Called from one thread.
#ifndef RILK_STORE_HOME_H_
#define RILK_STORE_HOME_H_

#include <pwd.h>
#include <sys/types.h>

#include <string>

#include "error.h"

namespace rilk {

// The two calls into the user database that a lookup makes.
class UserDatabase {
 public:
  virtual ~UserDatabase() = default;
  // sysconf(_SC_GETPW_R_SIZE_MAX): the suggested buffer size, or -1.
  virtual long suggestedBufferSize() = 0;
  // getpwuid_r: 0 or an error number; `*found` is null when no entry
  // exists.
  virtual int entryByUid(uid_t uid, passwd* entry, char* buffer, size_t size,
                         passwd** found) = 0;
};

// The real one.
UserDatabase& systemUserDatabase();

// One lookup, not kept: the entry's home field ("" when absent), or
// "user: unknown userid N", or "user: lookup userid N: reason".
Result<std::string> lookupHome(UserDatabase& users, uid_t uid);

// The kept outcome for the process's real user id, looked up at first call.
const Result<std::string>& homeDir();

// Replaces the kept outcome, so that a test can set the home directory
// without asking the user database.
void keepHomeDir(Result<std::string> outcome);

}  // namespace rilk

#endif  // RILK_STORE_HOME_H_
