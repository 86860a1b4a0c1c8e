// The home directory of the invoking user, as the system's user database
// gives it for the real user id; the environment is never asked. main looks
// it up once and hands the outcome to whatever needs it.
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

}  // namespace rilk

#endif  // RILK_STORE_HOME_H_
