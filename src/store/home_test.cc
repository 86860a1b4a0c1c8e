#include "store/home.h"

#include <errno.h>
#include <limits.h>
#include <pwd.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include <gtest/gtest.h>

namespace rilk {
namespace {

constexpr uid_t kUid = 1000;

// A user database with one entry for kUid that fits only a buffer of
// `fits` bytes or more, and that can fail or lack the entry instead.
class FakeUserDatabase : public UserDatabase {
 public:
  long suggested = -1;
  size_t fits = 0;
  int error = 0;
  bool has_entry = true;
  const char* home = "/home/u";  // null: the field is absent
  std::vector<size_t> sizes;     // every buffer size asked with

  long suggestedBufferSize() override { return suggested; }
  int entryByUid(uid_t uid, passwd* entry, char* buffer, size_t size,
                 passwd** found) override {
    sizes.push_back(size);
    *found = nullptr;
    if (size < fits) return ERANGE;
    if (error != 0) return error;
    if (!has_entry || uid != kUid) return 0;
    memset(entry, 0, sizeof *entry);
    if (home != nullptr) {
      strcpy(buffer, home);
      entry->pw_dir = buffer;
    }
    *found = entry;
    return 0;
  }
};

std::vector<size_t> doublings(size_t from, size_t to) {
  std::vector<size_t> sizes;
  for (size_t s = from; s <= to; s *= 2) sizes.push_back(s);
  return sizes;
}

TEST(LookupHomeTest, BufferRules) {
  struct Case {
    const char* name;
    long suggested;
    size_t fits;
    std::vector<size_t> sizes;
    const char* error;  // null: the home directory "/home/u"
  };
  const Case cases[] = {
      {"no suggestion", -1, 0, {1024}, nullptr},
      {"suggestion taken", 4096, 0, {4096}, nullptr},
      {"largest suggestion taken", 1048576, 0, {1048576}, nullptr},
      {"zero suggestion", 0, 0, {1048576}, nullptr},
      {"other negative suggestion", -2, 0, {1048576}, nullptr},
      {"huge suggestion", LONG_MAX, 0, {1048576}, nullptr},
      {"doubles on ERANGE", 1000, 7000, {1000, 2000, 4000, 8000}, nullptr},
      {"doubles up to the cap", -1, 1048576, doublings(1024, 1048576), nullptr},
      {"cap exceeded", -1, SIZE_MAX, doublings(1024, 1048576),
       "user: lookup userid 1000: internal buffer exceeds 1048576 bytes"},
      {"cap exceeded at once",
       LONG_MAX,
       SIZE_MAX,
       {1048576},
       "user: lookup userid 1000: internal buffer exceeds 1048576 bytes"},
      {"odd size past the cap",
       600000,
       SIZE_MAX,
       {600000},
       "user: lookup userid 1000: internal buffer exceeds 1048576 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeUserDatabase users;
    users.suggested = c.suggested;
    users.fits = c.fits;
    Result<std::string> home = lookupHome(users, kUid);
    EXPECT_EQ(users.sizes, c.sizes);
    if (c.error == nullptr) {
      EXPECT_TRUE(home.error.ok()) << home.error.text();
      EXPECT_EQ(home.value, "/home/u");
    } else {
      EXPECT_EQ(home.error.text(), c.error);
    }
  }
}

TEST(LookupHomeTest, ErrorsAndFields) {
  FakeUserDatabase failing;
  failing.error = EACCES;
  EXPECT_EQ(lookupHome(failing, kUid).error.text(),
            "user: lookup userid 1000: permission denied");
  EXPECT_EQ(failing.sizes.size(), 1u);  // never retried

  FakeUserDatabase failing_late;
  failing_late.fits = 2048;
  failing_late.error = EIO;
  EXPECT_EQ(lookupHome(failing_late, kUid).error.text(),
            "user: lookup userid 1000: input/output error");

  FakeUserDatabase empty;
  empty.has_entry = false;
  EXPECT_EQ(lookupHome(empty, 4242).error.text(), "user: unknown userid 4242");
  EXPECT_EQ(lookupHome(empty, 4294967294u).error.text(),
            "user: unknown userid 4294967294");

  FakeUserDatabase no_home;
  no_home.home = nullptr;
  Result<std::string> absent = lookupHome(no_home, kUid);
  EXPECT_TRUE(absent.error.ok());
  EXPECT_EQ(absent.value, "");

  FakeUserDatabase raw;
  raw.home = "/Home//u\xff/";  // handed on as it is, not cleaned
  EXPECT_EQ(lookupHome(raw, kUid).value, "/Home//u\xff/");
}

TEST(LookupHomeTest, SystemUserDatabaseAgreesWithGetpwuid) {
  passwd* entry = ::getpwuid(::getuid());
  if (entry == nullptr) GTEST_SKIP() << "no entry for this user";
  Result<std::string> home = lookupHome(systemUserDatabase(), ::getuid());
  ASSERT_TRUE(home.error.ok()) << home.error.text();
  EXPECT_EQ(home.value, entry->pw_dir ? entry->pw_dir : "");
}

}  // namespace
}  // namespace rilk
