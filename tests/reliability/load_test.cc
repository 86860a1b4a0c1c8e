// Many runs on one database at once: writers recording shared and private
// directories, and pick-mode listings beside them. Every run must succeed
// under the busy timeout, the table must end with one row per distinct
// directory, and the file must pass SQLite's integrity check.
//
// The home directory is a tmpfs in the run's mount namespace, so that a
// commit costs what the locks cost and not what the disk's syncs cost; set
// RILK_LOAD_ON_DISK=1 to keep the database on the disk under TMPDIR instead.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sandbox.h"

namespace rilk::test {
namespace {

constexpr int kWriters = 64;
constexpr int kRecordingsPerWriter = 50;  // half shared, half the writer's own
constexpr int kShared = kRecordingsPerWriter / 2;

// Runs inside the sandbox's namespace: $1 the program, $2 the sandbox root,
// $3 writers, $4 listers, $5 recordings per writer, $6 listings per lister.
// Each run appends its exit status to out/<worker>.status and its standard
// error to out/<worker>.err. The home directory's own recording comes first,
// so that no two runs both find the file missing.
const char kDriver[] = R"sh(
bin=$1 root=$2 writers=$3 listers=$4 runs=$5 lists=$6
half=$((runs / 2))
out=$root/out
mkdir -p "$out"
"$bin" -add || exit 10
w=0
while [ $w -lt $writers ]; do
  (
    i=0
    while [ $i -lt $half ]; do
      cd "$root/shared/$i" && "$bin" -add 2>>"$out/w$w.err"
      echo $? >>"$out/w$w.status"
      cd "$root/own/$w/$i" && "$bin" -add 2>>"$out/w$w.err"
      echo $? >>"$out/w$w.status"
      i=$((i + 1))
    done
  ) &
  w=$((w + 1))
done
l=0
while [ $l -lt $listers ]; do
  (
    i=0
    while [ $i -lt $lists ]; do
      "$bin" </dev/null >/dev/null 2>>"$out/l$l.err"
      echo $? >>"$out/l$l.status"
      i=$((i + 1))
    done
  ) &
  l=$((l + 1))
done
wait
cp "$HOME_DIR/.rilk.db" "$root/after.db"
)sh";

struct Tally {
  int runs = 0;
  int failures = 0;
  std::map<std::string, int> texts;  // standard error lines and their count
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Adds up the status and error files of workers "<prefix>0" to
// "<prefix>(count - 1)"; a run fails unless its status is `ok_status`.
Tally tally(const std::string& out, const std::string& prefix, int count,
            int ok_status) {
  Tally t;
  for (int w = 0; w < count; ++w) {
    const std::string base = out + "/" + prefix + std::to_string(w);
    for (const std::string& status :
         lines(readFile(base + ".status").value_or(""))) {
      ++t.runs;
      if (status != std::to_string(ok_status)) ++t.failures;
    }
    for (const std::string& line :
         lines(readFile(base + ".err").value_or(""))) {
      ++t.texts[line];
    }
  }
  return t;
}

std::string describe(const Tally& t) {
  std::string text;
  for (const auto& [line, n] : t.texts) {
    text += "  " + std::to_string(n) + " x " + line + "\n";
  }
  return text;
}

class LoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!canUnshare()) GTEST_SKIP() << "user namespaces are not available";
    for (int i = 0; i < kShared; ++i) {
      expected_.insert(sandbox_.makeDir("shared/" + std::to_string(i)));
    }
    for (int w = 0; w < kWriters; ++w) {
      for (int i = 0; i < kRecordingsPerWriter - kShared; ++i) {
        expected_.insert(sandbox_.makeDir("own/" + std::to_string(w) + "/" +
                                          std::to_string(i)));
      }
    }
    expected_.insert(sandbox_.home());
  }

  // Runs the mix and checks the database it leaves; returns the wall time
  // in seconds.
  double runMix(int listers, int listings_per_lister) {
    RunOptions options;
    options.timeout_seconds = 240;
    options.env = {"HOME_DIR=" + sandbox_.home()};
    const char* on_disk = ::getenv("RILK_LOAD_ON_DISK");
    if (on_disk == nullptr || std::string(on_disk) != "1") {
      options.setup = "mount -t tmpfs -o size=64m rilk-load \"$3\"";
    }
    const auto start = std::chrono::steady_clock::now();
    // The driver is the first process of a process namespace of its own,
    // with its own /proc (LeakSanitizer reads it): should the run be killed
    // at its time limit, every worker goes too.
    RunResult r = sandbox_.run(
        options, {"unshare", "--pid", "--fork", "--kill-child", "--mount-proc",
                  "sh", "-c", kDriver, "sh", RILK_BINARY, sandbox_.root(),
                  std::to_string(kWriters), std::to_string(listers),
                  std::to_string(kRecordingsPerWriter),
                  std::to_string(listings_per_lister)});
    const std::chrono::duration<double> wall =
        std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status, 0) << r.err;

    const std::string out = sandbox_.root() + "/out";
    Tally writers = tally(out, "w", kWriters, 0);
    EXPECT_EQ(writers.runs, kWriters * kRecordingsPerWriter);
    EXPECT_EQ(writers.failures, 0) << describe(writers);
    EXPECT_TRUE(writers.texts.empty()) << describe(writers);

    const std::string db = sandbox_.root() + "/after.db";
    EXPECT_EQ(query(db, "PRAGMA integrity_check"),
              std::vector<std::string>{"ok"});
    std::vector<std::string> rows = query(db, "SELECT dir FROM dirs");
    std::set<std::string> distinct(rows.begin(), rows.end());
    EXPECT_EQ(rows.size(), distinct.size()) << "a directory has two rows";
    EXPECT_EQ(distinct, expected_);

    // A listing ends with "^D" after its first frame, since its input is at
    // its end; it may otherwise fail only with a text of the store.
    Tally lists = tally(out, "l", listers, 2);
    EXPECT_EQ(lists.runs, listers * listings_per_lister);
    int store_failures = 0;
    for (const auto& [line, n] : lists.texts) {
      if (line == "panic: ^D") continue;
      store_failures += n;
      EXPECT_TRUE(line == "panic: database is locked") << line;
    }
    EXPECT_EQ(lists.failures, 0) << describe(lists);

    std::printf(
        "[ figures  ] %d writers x %d recordings, %d listers x %d "
        "listings: %.2f s wall, %d failed recordings, %d failed "
        "listings\n",
        kWriters, kRecordingsPerWriter, listers, listings_per_lister,
        wall.count(), writers.failures, store_failures);
    return wall.count();
  }

  Sandbox sandbox_;
  std::set<std::string> expected_;
};

TEST_F(LoadTest, ConcurrentRecordingsKeepOneRowPerDirectory) { runMix(0, 0); }

// Runs inside the sandbox's namespace: $1 the program, $2 the sandbox root,
// $3 runs per round, $4 rounds. In each round the database file is missing
// and every run is a first run in a directory of its own, all let go at
// once: they wait on a pipe until the driver writes one line for each. The
// statuses go to out/<round>.status, standard error to out/<round>.err, and
// each round's database to out/<round>.db.
const char kFirstRunDriver[] = R"sh(
bin=$1 root=$2 runs=$3 rounds=$4
out=$root/out
mkdir -p "$out"
mkfifo "$root/go"
exec 3<>"$root/go"
r=0
while [ $r -lt $rounds ]; do
  rm -f "$HOME_DIR/.rilk.db"
  i=0
  while [ $i -lt $runs ]; do
    (
      read -r _ <&3
      cd "$root/first/$i" && "$bin" -add 2>>"$out/$r.err"
      echo $? >>"$out/$r.status"
    ) &
    i=$((i + 1))
  done
  i=0
  while [ $i -lt $runs ]; do echo; i=$((i + 1)); done >&3
  wait
  cp "$HOME_DIR/.rilk.db" "$out/$r.db"
  r=$((r + 1))
done
)sh";

// Shells started together on a new machine all find the file missing and
// all create the schema; the ones that lose the race must still record.
TEST_F(LoadTest, FirstRunsRacingToCreateTheSchemaAllSucceed) {
  constexpr int kRuns = 16;
  constexpr int kRounds = 8;
  std::set<std::string> dirs;
  for (int i = 0; i < kRuns; ++i) {
    dirs.insert(sandbox_.makeDir("first/" + std::to_string(i)));
  }
  RunOptions options;
  options.timeout_seconds = 120;
  options.env = {"HOME_DIR=" + sandbox_.home()};
  options.setup = "mount -t tmpfs -o size=16m rilk-first \"$3\"";
  RunResult r = sandbox_.run(
      options, {"unshare", "--pid", "--fork", "--kill-child", "--mount-proc",
                "sh", "-c", kFirstRunDriver, "sh", RILK_BINARY,
                sandbox_.root(), std::to_string(kRuns),
                std::to_string(kRounds)});
  ASSERT_EQ(r.status, 0) << r.err;

  const std::string out = sandbox_.root() + "/out";
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string base = out + "/" + std::to_string(round);
    EXPECT_EQ(lines(readFile(base + ".status").value_or("")),
              std::vector<std::string>(kRuns, "0"));
    EXPECT_EQ(readFile(base + ".err").value_or(""), "");
    const std::string db = base + ".db";
    EXPECT_EQ(query(db, "SELECT type, name, tbl_name FROM sqlite_master "
                        "ORDER BY type, name"),
              (std::vector<std::string>{"index|idx|dirs", "table|dirs|dirs"}));
    std::vector<std::string> rows = query(db, "SELECT dir FROM dirs");
    EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()), dirs);
    EXPECT_EQ(rows.size(), dirs.size());
  }
}

TEST_F(LoadTest, ListingsBesideRecordingsSucceed) { runMix(16, 50); }

}  // namespace
}  // namespace rilk::test
