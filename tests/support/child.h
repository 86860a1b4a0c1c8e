// Starting the programs a test drives, without fork: posix_spawn copies no
// page tables, which matters for a test binary under AddressSanitizer that
// starts hundreds of runs, and it is the one place where a child's
// standard streams, process group and terminal are set up.
#ifndef RILK_TESTS_SUPPORT_CHILD_H_
#define RILK_TESTS_SUPPORT_CHILD_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace rilk::test {

// One standard stream of the child: a descriptor of the caller's put in its
// place, or a file opened there (read on 0; written, created and truncated
// on 1 and 2), or, with neither, the caller's own stream.
struct ChildStream {
  int fd = -1;
  std::string path;
};

struct ChildOptions {
  ChildStream in, out, err;
  bool own_group = false;  // a process group of its own, for kill(-pid)
  // When set, the child leads a new session whose controlling terminal
  // this is (a pseudo-terminal's slave name): it is opened on standard
  // input, output and error before the streams above are applied.
  std::string terminal;
};

// Starts argv[0], looked up in PATH, with the broken-pipe signal at its
// default whatever the test binary does with it. Returns the pid, or -1
// after failing the test.
pid_t spawnChild(const std::vector<std::string>& argv,
                 const ChildOptions& options = {});

// An exit status as the shell reports it: the exit code, or 128 plus the
// number of the signal that ended the process; -1 for anything else.
int decodeStatus(int status);

// Waits for the child (retrying on EINTR) and decodes its status.
int waitChild(pid_t pid);

}  // namespace rilk::test

#endif  // RILK_TESTS_SUPPORT_CHILD_H_
