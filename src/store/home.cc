#include "store/home.h"

#include <errno.h>
#include <unistd.h>

#include <memory>
#include <utility>

namespace rilk {
namespace {

constexpr long kDefaultBufferSize = 1024;
constexpr long kMaxBufferSize = 1048576;

class SystemUserDatabase : public UserDatabase {
 public:
  long suggestedBufferSize() override {
    return ::sysconf(_SC_GETPW_R_SIZE_MAX);
  }
  int entryByUid(uid_t uid, passwd* entry, char* buffer, size_t size,
                 passwd** found) override {
    return ::getpwuid_r(uid, entry, buffer, size, found);
  }
};

long initialBufferSize(long suggested) {
  if (suggested == -1) return kDefaultBufferSize;
  if (suggested > 0 && suggested <= kMaxBufferSize) return suggested;
  return kMaxBufferSize;
}

}  // namespace

UserDatabase& systemUserDatabase() {
  static SystemUserDatabase users;
  return users;
}

Result<std::string> lookupHome(UserDatabase& users, uid_t uid) {
  const std::string id = std::to_string(uid);
  long size = initialBufferSize(users.suggestedBufferSize());
  for (;;) {
    // Left uninitialised, as the lookup fills it.
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(size)]);
    passwd entry;
    passwd* found = nullptr;
    int err = users.entryByUid(uid, &entry, buffer.get(),
                               static_cast<size_t>(size), &found);
    if (err == ERANGE) {
      size *= 2;
      if (size > kMaxBufferSize) {
        return {
            {},
            Error("user: lookup userid " + id + ": internal buffer exceeds " +
                  std::to_string(kMaxBufferSize) + " bytes")};
      }
      continue;
    }
    if (err != 0) {
      return {{},
              Error("user: lookup userid " + id + ": " + systemReason(err))};
    }
    if (found == nullptr) return {{}, Error("user: unknown userid " + id)};
    return {found->pw_dir != nullptr ? found->pw_dir : "", {}};
  }
}

}  // namespace rilk
