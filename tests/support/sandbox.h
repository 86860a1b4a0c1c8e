// Sandbox runs the built rilk against a crafted user database: a temporary
// directory holding a home, a passwd file and an nsswitch.conf that says
// "passwd: files", bind-mounted over /etc in a private mount namespace
// (`unshare -rm`, so the run is uid 0 of a user namespace). Where
// permissions matter, a run with as_plain_user uses a plain mount namespace
// and setpriv to an unprivileged uid instead, which needs real root; that
// uid runs a copy of the program in the sandbox's directory, wherever the
// build tree lies.
//
// Nothing outside the temporary directory is touched; it is removed when the
// Sandbox is destroyed.
#ifndef RILK_TESTS_SUPPORT_SANDBOX_H_
#define RILK_TESTS_SUPPORT_SANDBOX_H_

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

#include "files.h"
#include "sql.h"

namespace rilk::test {

// The uid that as_plain_user runs switch to; its passwd entry is written too.
inline constexpr uid_t kPlainUid = 4242;

struct RunOptions {
  std::vector<std::string> args;   // after the program name
  std::string cwd;                 // empty: the home directory
  // Environment changes, applied after `cd`: "NAME=value", or "-NAME" to
  // unset. PWD is whatever `cd` set unless changed here.
  std::vector<std::string> env;
  std::string stdin_data;          // fed through a pipe, then closed
  bool as_plain_user = false;      // run as kPlainUid (needs real root)
  // Shell commands run inside the namespace, with the namespace's full
  // rights, after the user database is in place and before `cd` (for
  // example a mount over the home directory). A failure ends the run with
  // the shell's status before the program starts.
  std::string setup;
  int timeout_seconds = 30;
};

struct RunResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // The sandbox's own directory; everything lives below it.
  const std::string& root() const { return root_; }
  // The home directory given to the user (created, empty, owned by the
  // test's own uid: give it to kPlainUid for runs as that user).
  const std::string& home() const { return home_; }
  std::string dbFile() const { return home_ + "/.rilk.db"; }

  // Rewrites the passwd file. `home` is the entry's home field as it stands.
  // With `known` false the run's uid has no entry at all.
  void setPasswdHome(const std::string& home, bool known = true);

  // Runs rilk, with options.args, in the crafted user database; or, when
  // `command` is given, that command in rilk's place.
  RunResult run(const RunOptions& options,
                std::vector<std::string> command = {});
  RunResult run(std::vector<std::string> args) {
    RunOptions options;
    options.args = std::move(args);
    return run(options);
  }

  // The argument vector that starts `command` in the sandbox's namespaces,
  // for callers that fork themselves (a pseudo-terminal session).
  std::vector<std::string> wrap(const RunOptions& options,
                                const std::vector<std::string>& command) const;

  // Makes a directory (and its parents) below root(); returns its path.
  std::string makeDir(const std::string& relative) const;

 private:
  TempDir dir_;
  std::string root_;
  std::string home_;
  // The copy of rilk that runs as kPlainUid, made on first use.
  const std::string& plainUserBinary() const;

  std::string passwd_;
  std::string nsswitch_;
  mutable std::string plain_binary_;
};

// The rilk the tests run: the one that RILK_TEST_BINARY names when it is
// set (an installed /usr/bin/rilk, say), else the one this tree built.
const std::string& rilkBinary();
#define RILK_BINARY (::rilk::test::rilkBinary().c_str())

// True when this process may use `unshare -rm` (user namespaces allowed).
bool canUnshare();
// True when as_plain_user runs are possible (real root).
bool isRoot();

// A run of rilk on a pseudo-terminal of a fixed size: standard input and
// output are the terminal; standard error goes to a pipe of its own. When
// `log_writes` is set, every write(2) the program makes to standard output
// is also recorded, one record per call.
class PtySession {
 public:
  PtySession(Sandbox& sandbox, RunOptions options, int columns = 80,
             int rows = 24, bool log_writes = true);
  // The same with `command` run in rilk's place (rilk itself as RILK_BINARY).
  PtySession(Sandbox& sandbox, RunOptions options,
             std::vector<std::string> command);
  ~PtySession();  // kills the program if it is still running
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  void send(std::string_view bytes);
  // Types as much of `bytes` as the terminal takes at once, reading none of
  // the program's output meanwhile; returns how much it took.
  size_t offer(std::string_view bytes);
  // Stops the program's output at the terminal, as Ctrl-S does on one that
  // honours it: a write blocks until the end of the session.
  void pauseOutput();
  // Reads terminal output until `text` has appeared in everything read so
  // far (searching from `from`); false on timeout or end of output.
  bool waitFor(std::string_view text, size_t from = 0, int timeout_ms = 5000);
  // Everything the terminal received so far.
  const std::string& screen() const { return screen_; }
  // Waits for the program to end, drains its output; returns the status
  // (exit status, or 128 + signal).
  int wait(int timeout_ms = 10000);
  // Standard error, complete after wait().
  const std::string& err() const { return err_; }
  // The writes to standard output, one string per write(2), as logged.
  std::vector<std::string> writes() const;
  // The logged calls in their order: "write " and the bytes, "stderr " and
  // the bytes of a write attempted on standard error, "sigaction " and the
  // signal number (installing a handler), or "tcsetattr".
  std::vector<std::string> calls() const;
  // The terminal's attributes as the program sees them.
  termios attributes() const;
  void resize(int columns, int rows);
  // The terminal's foreground process group: the running job.
  pid_t foreground() const;
  pid_t pid() const { return pid_; }

 private:
  void start(Sandbox& sandbox, RunOptions options,
             std::vector<std::string> command, int columns, int rows,
             bool log_writes);
  void pump(int timeout_ms);

  int master_ = -1;
  int err_fd_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string screen_;
  std::string err_;
  std::string log_path_;
};

// The attributes of a terminal nobody has changed yet: what every new
// pseudo-terminal starts with, the sessions' included.
termios freshAttributes();

// Equal as far as a program can tell: flags, control characters and speeds.
bool sameAttributes(const termios& a, const termios& b);

}  // namespace rilk::test

#endif  // RILK_TESTS_SUPPORT_SANDBOX_H_
