// Recordings killed at random moments. After every kill the database must
// pass SQLite's integrity check and hold every row committed before it, and
// the next run must work: SQLite rolls a hot journal back when it finds one.
//
// The killed runs have every fsync and fdatasync stretched by a preloaded
// library, so that a commit spans milliseconds on any disk and the kills
// land inside its stages often (the program itself is unchanged).

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child.h"
#include "sandbox.h"
#include "sql.h"

namespace rilk::test {
namespace {

namespace fs = std::filesystem;

constexpr int kKills = 300;
constexpr int kSeedRows = 3000;
constexpr int kDirs = 40;  // half of them among the seeded rows

// Starts `argv` in a process group of its own, with standard input and
// output on /dev/null and standard error on `err_file` (or /dev/null).
pid_t start(const std::vector<std::string>& argv,
            const std::string& err_file = "/dev/null") {
  ChildOptions options;
  options.in.path = "/dev/null";
  options.out.path = "/dev/null";
  options.err.path = err_file;
  options.own_group = true;
  return spawnChild(argv, options);
}

void sleepUs(long us) {
  timespec t = {us / 1000000, (us % 1000000) * 1000};
  while (::nanosleep(&t, &t) != 0) {
  }
}

// The quickest of five runs of `argv`, in microseconds, each checked to
// end with `status`: the machine may be busy.
long quickestUs(const std::vector<std::string>& argv, int status) {
  long best = 0;
  for (int i = 0; i < 5; ++i) {
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(waitChild(start(argv)), status);
    long us = static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - begin)
            .count());
    best = i == 0 ? us : std::min(best, us);
  }
  return best;
}

// The span after a run's start within which its kill falls, in
// microseconds.
struct KillSpan {
  long from_us;
  long to_us;

  long pick(std::mt19937& random) const {
    return from_us + static_cast<long>(
                         random() % static_cast<unsigned long>(to_us - from_us));
  }

  // A run that ended before its kill, `took_us` after its start: the
  // machine got quicker than when the span was measured, so a whole run
  // fits in less, and later kills must fall within it.
  void endedBeforeKill(long took_us) {
    to_us = std::max(1000L, std::min(to_us, took_us));
    from_us = std::min(from_us, to_us * 3 / 4);
  }
};

// Starts `argv`, kills its process group `delay_us` later, and returns how
// the run ended (-1 when it could not start). A run that ended before its
// kill narrows `span`.
int startAndKill(const std::vector<std::string>& argv, long delay_us,
                 KillSpan* span) {
  const auto begin = std::chrono::steady_clock::now();
  pid_t pid = start(argv);
  if (pid <= 0) return -1;
  sleepUs(delay_us);
  ::kill(-pid, SIGKILL);
  const int status = waitChild(pid);
  if (status != 128 + SIGKILL) {
    span->endedBeforeKill(static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - begin)
            .count()));
  }
  return status;
}

std::set<std::string> rowsOf(const std::string& db) {
  std::vector<std::string> rows = query(db, "SELECT dir FROM dirs");
  return {rows.begin(), rows.end()};
}

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!canUnshare()) GTEST_SKIP() << "user namespaces are not available";
    for (int i = 0; i < kDirs; ++i) {
      dirs_.push_back(sandbox_.makeDir("d/" + std::to_string(i)));
    }
    // The schema as the program makes it, and a few thousand older rows.
    std::string sql =
        "CREATE TABLE dirs\n    (dir text, date text);"
        "CREATE UNIQUE INDEX\n    idx ON dirs (dir);"
        "BEGIN;";
    for (int i = 0; i < kSeedRows; ++i) {
      sql += "INSERT INTO dirs VALUES('/seed/" + std::to_string(i) +
             std::string(40, 'x') + "', '2020-01-01 00:00:00');";
    }
    for (int i = 0; i < kDirs / 2; ++i) {
      sql +=
          "INSERT INTO dirs VALUES('" + dirs_[i] + "', '2020-01-01 00:00:00');";
    }
    sql += "COMMIT;";
    execute(sandbox_.dbFile(), sql);
  }

  // The command line of a recording in `dir`, slowed down.
  std::vector<std::string> slowRecording(const std::string& dir) {
    RunOptions options;
    options.cwd = dir;
    const char* asan = ::getenv("ASAN_OPTIONS");
    options.env = {std::string("LD_PRELOAD=") + RILK_SLOW_SYNC_LIB,
                   std::string("ASAN_OPTIONS=") +
                       (asan ? std::string(asan) + ":" : "") +
                       "verify_asan_link_order=0"};
    return sandbox_.wrap(options, {RILK_BINARY, "-add"});
  }

  Sandbox sandbox_;
  std::vector<std::string> dirs_;
};

TEST_F(CrashTest, KilledRecordingsLoseNoCommittedRow) {
  std::mt19937 random(20240611);
  const std::string db = sandbox_.dbFile();
  const std::string journal = db + "-journal";

  // How long a run takes to get as far as the store (a help request ends
  // right before it: start-up, namespaces and sanitizers included) and how
  // long a whole slowed recording takes. The kills fall between the two.
  // Runs that end before their kill do not count as kills, and shorten the
  // span.
  KillSpan span;
  span.from_us =
      quickestUs(sandbox_.wrap({}, {RILK_BINARY, "-h"}), 2) * 9 / 10;
  span.to_us =
      std::max(span.from_us + 1000, quickestUs(slowRecording(dirs_[0]), 0));

  int killed = 0, finished = 0, hot_journals = 0, next_runs = 0;
  std::set<std::string> committed = rowsOf(db);
  for (int i = 0; killed < kKills && i < 10 * kKills; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    const std::string& dir = dirs_[random() % dirs_.size()];
    const long delay = span.pick(random);
    const int status = startAndKill(slowRecording(dir), delay, &span);
    if (status == 128 + SIGKILL) {
      ++killed;
    } else {
      ++finished;
      EXPECT_EQ(status, 0);
    }
    // A kill inside a commit leaves a hot journal, which the next run must
    // roll back; that run is checked after every such kill, and after every
    // tenth kill besides. After the other kills the next killed run is the
    // next run. Either way no hot journal is left for the read-only checks
    // below.
    std::string next;
    const bool hot = fs::exists(journal);
    if (hot) ++hot_journals;
    if (hot || i % 10 == 0) {
      next = dirs_[random() % dirs_.size()];
      RunOptions options;
      options.cwd = next;
      const std::string err = sandbox_.root() + "/next.err";
      const int next_status =
          waitChild(start(sandbox_.wrap(options, {RILK_BINARY, "-add"}), err));
      ASSERT_EQ(next_status, 0) << readFile(err).value_or("");
      EXPECT_EQ(readFile(err), "");
      EXPECT_FALSE(fs::exists(journal));
      ++next_runs;
    }

    ASSERT_EQ(query(db, "PRAGMA integrity_check"),
              std::vector<std::string>{"ok"});
    std::set<std::string> now = rowsOf(db);
    std::set<std::string> allowed = committed;
    if (!next.empty()) allowed.insert(next);
    allowed.insert(dir);  // the killed run's row: there or not
    EXPECT_TRUE(std::includes(now.begin(), now.end(), committed.begin(),
                              committed.end()))
        << "a committed row is gone";
    EXPECT_TRUE(
        std::includes(allowed.begin(), allowed.end(), now.begin(), now.end()))
        << "a row appeared from nowhere";
    if (!next.empty()) {
      EXPECT_TRUE(now.count(next));
    }
    committed = now;
  }
  EXPECT_EQ(killed, kKills);
  std::printf(
      "[ figures  ] %d runs killed (%d left a hot journal), %d ended "
      "before their kill, %d checked next runs; kills %ld to %ld us "
      "after the start\n",
      killed, hot_journals, finished, next_runs, span.from_us, span.to_us);
}

// First runs, which make the file and its schema, killed at random
// moments: the file they leave has the table and its unique index, or no
// table at all (and the next run makes the schema). A table without its
// index would never be repaired, and every later recording of a directory
// would add a row.
TEST_F(CrashTest, KilledFirstRunsLeaveTheWholeSchemaOrNone) {
  constexpr int kFirstRunKills = 150;
  std::mt19937 random(20261220);
  const std::string db = sandbox_.dbFile();
  const std::string journal = db + "-journal";
  auto removeFiles = [&] {
    fs::remove(db);
    fs::remove(journal);
  };
  auto firstRun = [&] {
    removeFiles();
    return slowRecording(dirs_[0]);
  };
  KillSpan span;
  span.from_us =
      quickestUs(sandbox_.wrap({}, {RILK_BINARY, "-h"}), 2) * 9 / 10;
  span.to_us = span.from_us + 1000;
  for (int i = 0; i < 5; ++i) {
    span.to_us = std::max(span.to_us, quickestUs(firstRun(), 0));
  }

  const std::vector<std::string> none;
  const std::vector<std::string> whole = {"table dirs", "index idx"};
  int killed = 0, finished = 0, without_table = 0;
  for (int i = 0; killed < kFirstRunKills && i < 10 * kFirstRunKills; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    const long delay = span.pick(random);
    const int status = startAndKill(firstRun(), delay, &span);
    if (status == 128 + SIGKILL) {
      ++killed;
    } else {
      ++finished;
      EXPECT_EQ(status, 0);
    }
    if (!fs::exists(db)) continue;
    // A connection that may write rolls a hot journal back first, as the
    // next run would.
    std::vector<std::string> schema = SqlFile(db).rows(
        "SELECT type || ' ' || name FROM sqlite_master ORDER BY name");
    EXPECT_TRUE(schema == none || schema == whole)
        << testing::PrintToString(schema);
    if (schema == none) ++without_table;
  }
  removeFiles();
  EXPECT_EQ(killed, kFirstRunKills);
  std::printf(
      "[ figures  ] %d first runs killed, %d of them leaving a file without "
      "the table, %d ended before their kill; kills %ld to %ld us after the "
      "start\n",
      killed, without_table, finished, span.from_us, span.to_us);
}

}  // namespace
}  // namespace rilk::test
