// rilk remembers the directories a user works in and takes them back there.
//
//   rilk -add   records the working directory in ~/.rilk.db
//   rilk        shows the recent directories and writes the chosen one,
//               with a newline, to standard error
//
// main parses the command line and runs one of the two modes; every failure
// after parsing ends in one report, "panic: " and the error's text, with
// exit status 2, after the database handle has been closed.

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "error.h"
#include "fs.h"
#include "io.h"
#include "options.h"
#include "picker/display.h"
#include "picker/picker.h"
#include "store/database.h"
#include "store/home.h"
#include "store/store.h"

namespace rilk {
namespace {

constexpr int kExitFailure = 2;
// How long a statement waits for a lock that another run holds.
constexpr int kBusyTimeoutMs = 5000;

// A file that holds nothing (missing, or left empty by a first run that
// ended before its schema was made) gets the schema; any other outcome of
// the query leaves the file to the store.
bool needsSchema(FileSystem& fs, const std::string& path) {
  Result<PathStatus> status = fs.status(path);
  if (!status.error.ok()) return false;
  return !status.value.exists ||
         (status.value.regular && status.value.size == 0);
}

// The result line, the answer a caller acts upon: the chosen entry, byte
// for byte, and a newline, in one write; a caller told nothing must not see
// a success. On a terminal, where a name's escape sequences would be obeyed,
// the entry goes in its display form instead. A broken pipe ends the run
// by SIGPIPE before any of this.
Error writeResultLine(const std::string& chosen) {
  const std::string line =
      (::isatty(STDERR_FILENO) == 1 ? displayText(chosen) : chosen) + "\n";
  WriteOutcome out = writeAll(STDERR_FILENO, line);
  if (out.err != 0) return fileError("write", "/dev/stderr", out.err);
  if (out.count < line.size()) return Error("write /dev/stderr: short write");
  return {};
}

Error pickMode(Database& db, const std::string& home) {
  Result<std::vector<std::string>> recent = dirList(db, home);
  if (!recent.error.ok()) return recent.error;
  PickResult picked = pick("Pick a directory", recent.value, 0, 0);
  if (!picked.error.ok()) return picked.error;
  return writeResultLine(picked.text);
}

Error runWith(Database& db, const std::string& home, const Options& options) {
  if (needsSchema(systemFileSystem(), dbPath(home))) {
    if (Error e = create(db); !e.ok()) return e;
  }

  // Only a recording needs the working directory: pick mode never looks at
  // it, and must work from a directory that is gone or cannot be searched,
  // the very place a user most wants to jump out of.
  if (!options.add) return pickMode(db, home);
  Result<std::string> dir = workingDir(systemFileSystem(), ::getenv("PWD"));
  if (!dir.error.ok()) return dir.error;
  return dirInsert(db, dir.value);
}

int report(const Error& error) {
  // The report is the last word of the run: a reader that has gone must not
  // turn exit status 2 into death by SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  (void)writeAll(STDERR_FILENO, "panic: " + error.text() + "\n");
  return kExitFailure;
}

int run(const Options& options) {
  // The one lookup of the run; the path and the recent list are given it.
  Result<std::string> home = lookupHome(systemUserDatabase(), ::getuid());
  if (!home.error.ok()) return report(home.error);
  Error error;
  {
    Database db(dbPath(home.value), kBusyTimeoutMs);
    error = runWith(db, home.value, options);
    (void)db.close();
  }
  if (!error.ok()) return report(error);
  return 0;
}

}  // namespace
}  // namespace rilk

int main(int argc, char** argv) {
  using namespace rilk;
  std::string_view program = argc > 0 ? argv[0] : "rilk";
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  ParseOutcome parsed = parseOptions(args);
  switch (parsed.kind) {
    case ParseOutcome::Kind::kHelp:
      (void)writeAll(STDERR_FILENO, usageText(program));
      return kExitFailure;
    case ParseOutcome::Kind::kRejected:
      (void)writeAll(STDERR_FILENO,
                     parsed.message + "\n" + usageText(program));
      return kExitFailure;
    case ParseOutcome::Kind::kOk:
      break;
  }
  return run(parsed.options);
}
