#include "sandbox.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "child.h"

namespace rilk::test {
namespace {

namespace fs = std::filesystem;

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Appends what is readable on `fd` to `out`; false at end of file.
bool drain(int fd, std::string& out) {
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    return false;  // end of file, or EIO from a pty whose slave has closed
  }
}

void setNonBlocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

const std::string& rilkBinary() {
  static const std::string path = [] {
    const char* installed = ::getenv("RILK_TEST_BINARY");
    return std::string(installed && *installed ? installed : RILK_BUILT_BINARY);
  }();
  return path;
}

bool canUnshare() {
  static const bool ok =
      ::system("unshare -rm true >/dev/null 2>&1") == 0;
  return ok;
}

bool isRoot() { return ::geteuid() == 0; }

Sandbox::Sandbox() : dir_("rilk-e2e"), root_(dir_.path()) {
  // The plain user of as_plain_user runs must be able to reach the home.
  ::chmod(root_.c_str(), 0755);
  home_ = root_ + "/home";
  passwd_ = root_ + "/passwd";
  nsswitch_ = root_ + "/nsswitch.conf";
  fs::create_directory(home_);
  writeFile(nsswitch_, "passwd: files\n");
  setPasswdHome(home_);
}

// The temporary directory goes with everything below it, whatever modes
// the tests set.
Sandbox::~Sandbox() = default;

void Sandbox::setPasswdHome(const std::string& home, bool known) {
  std::string text;
  if (known) text += "root:x:0:0:root:" + home + ":/bin/sh\n";
  text += "plain:x:" + std::to_string(kPlainUid) + ":" +
          std::to_string(kPlainUid) + ":plain:" + home + ":/bin/sh\n";
  writeFile(passwd_, text);
}

std::string Sandbox::makeDir(const std::string& relative) const {
  std::string path = root_ + "/" + relative;
  fs::create_directories(path);
  return path;
}

std::vector<std::string> Sandbox::wrap(
    const RunOptions& options, const std::vector<std::string>& command) const {
  // Inside the new mount namespace: cover the user database, enter the
  // working directory (which sets PWD), then apply the environment changes.
  std::string script =
      "mount --bind \"$1\" /etc/passwd && "
      "mount --bind \"$2\" /etc/nsswitch.conf && ";
  if (!options.setup.empty()) script += "{ " + options.setup + "\n} && ";
  script += "cd \"$3\" && export PWD && shift 3 && exec \"$@\"";
  std::vector<std::string> argv;
  if (options.as_plain_user) {
    argv = {"unshare", "-m"};
  } else {
    argv = {"unshare", "-rm"};
  }
  argv.insert(argv.end(), {"sh", "-c", script, "sh", passwd_, nsswitch_,
                           options.cwd.empty() ? home_ : options.cwd});
  std::vector<std::string> program = command;
  if (options.as_plain_user) {
    const std::string id = std::to_string(kPlainUid);
    argv.insert(argv.end(), {"setpriv", "--reuid=" + id, "--regid=" + id,
                             "--clear-groups"});
    for (std::string& word : program) {
      if (word == RILK_BINARY) word = plainUserBinary();
    }
  }
  argv.push_back("env");
  for (const std::string& change : options.env) {
    if (!change.empty() && change[0] == '-') {
      argv.push_back("-u");
      argv.push_back(change.substr(1));
    } else {
      argv.push_back(change);
    }
  }
  argv.insert(argv.end(), program.begin(), program.end());
  return argv;
}

// The build tree may lie where the plain uid cannot go (a clone in a home
// of mode 700, or in a mktemp -d directory), so that uid runs a copy in the
// sandbox's own directory, which it can reach.
const std::string& Sandbox::plainUserBinary() const {
  if (plain_binary_.empty()) {
    const std::string copy = root_ + "/rilk";
    std::error_code error;
    fs::copy_file(RILK_BINARY, copy, fs::copy_options::overwrite_existing,
                  error);
    if (error || ::chmod(copy.c_str(), 0755) != 0) {
      ADD_FAILURE() << "copy " << RILK_BINARY << " to " << copy << ": "
                    << error.message();
    }
    plain_binary_ = copy;
  }
  return plain_binary_;
}

RunResult Sandbox::run(const RunOptions& options,
                       std::vector<std::string> command) {
  if (command.empty()) {
    command = {RILK_BINARY};
    command.insert(command.end(), options.args.begin(), options.args.end());
  }
  std::vector<std::string> argv = wrap(options, command);

  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) ||
      ::pipe2(err, O_CLOEXEC)) {
    ADD_FAILURE() << "pipe: " << strerror(errno);
    return {};
  }
  ChildOptions child;
  child.in.fd = in[0];
  child.out.fd = out[1];
  child.err.fd = err[1];
  const pid_t pid = spawnChild(argv, child);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // Small inputs fit the pipe; the program may never read them.
  {
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old);
    if (!options.stdin_data.empty()) {
      (void)!::write(in[1], options.stdin_data.data(),
                     options.stdin_data.size());
    }
    ::sigaction(SIGPIPE, &old, nullptr);
  }
  ::close(in[1]);

  RunResult result;
  setNonBlocking(out[0]);
  setNonBlocking(err[0]);
  bool out_open = true, err_open = true;
  const int64_t deadline = nowMs() + options.timeout_seconds * 1000;
  while (out_open || err_open) {
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int left = static_cast<int>(deadline - nowMs());
    if (left <= 0) {
      ::kill(pid, SIGKILL);
      ADD_FAILURE() << "rilk did not end within " << options.timeout_seconds
                    << " s";
      break;
    }
    if (::poll(fds, 2, left) < 0 && errno != EINTR) break;
    if (out_open && fds[0].revents) out_open = drain(out[0], result.out);
    if (err_open && fds[1].revents) err_open = drain(err[0], result.err);
    if (!out_open) fds[0].fd = -1;
  }
  ::close(out[0]);
  ::close(err[0]);
  result.status = pid > 0 ? waitChild(pid) : -1;
  return result;
}

PtySession::PtySession(Sandbox& sandbox, RunOptions options, int columns,
                       int rows, bool log_writes) {
  std::vector<std::string> command = {RILK_BINARY};
  command.insert(command.end(), options.args.begin(), options.args.end());
  start(sandbox, std::move(options), std::move(command), columns, rows,
        log_writes);
}

PtySession::PtySession(Sandbox& sandbox, RunOptions options,
                       std::vector<std::string> command) {
  start(sandbox, std::move(options), std::move(command), 80, 24, true);
}

void PtySession::start(Sandbox& sandbox, RunOptions options,
                       std::vector<std::string> command, int columns, int rows,
                       bool log_writes) {
  if (log_writes) {
    log_path_ = sandbox.root() + "/writes-" + std::to_string(nowMs()) + "-" +
                std::to_string(reinterpret_cast<uintptr_t>(this));
    options.env.push_back("RILK_WRITE_LOG=" + log_path_);
    options.env.push_back(std::string("LD_PRELOAD=") + RILK_WRITE_LOG_LIB);
    const char* asan = ::getenv("ASAN_OPTIONS");
    options.env.push_back(std::string("ASAN_OPTIONS=") +
                          (asan ? std::string(asan) + ":" : "") +
                          "verify_asan_link_order=0");
  }
  std::vector<std::string> argv = sandbox.wrap(options, command);

  int err[2];
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << strerror(errno);
    return;
  }
  winsize size = {};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  int slave = -1;
  char name[256];
  if (::openpty(&master_, &slave, name, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty: " << strerror(errno);
    ::close(err[0]);
    ::close(err[1]);
    return;
  }
  // The child opens the terminal by its name, as its controlling one.
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  ChildOptions child;
  child.terminal = name;
  child.err.fd = err[1];
  pid_ = spawnChild(argv, child);
  ::close(slave);
  ::close(err[1]);
  err_fd_ = err[0];
  setNonBlocking(master_);
  setNonBlocking(err_fd_);
}

PtySession::~PtySession() {
  if (pid_ > 0 && status_ < 0) {
    ::kill(pid_, SIGKILL);
    int status;
    ::waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (err_fd_ >= 0) ::close(err_fd_);
}

void PtySession::send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pump(10);
      continue;
    }
    if (n <= 0) {
      ADD_FAILURE() << "write to the terminal: " << strerror(errno);
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

size_t PtySession::offer(std::string_view bytes) {
  for (;;) {
    ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return 0;
  }
}

void PtySession::pauseOutput() {
  const char* name = ::ptsname(master_);
  const int slave = name ? ::open(name, O_RDWR | O_NOCTTY) : -1;
  if (slave < 0 || ::tcflow(slave, TCOOFF) != 0) {
    ADD_FAILURE() << "pause the terminal's output: " << strerror(errno);
  }
  if (slave >= 0) ::close(slave);
}

void PtySession::pump(int timeout_ms) {
  pollfd fds[2] = {{master_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
  if (master_ < 0) fds[0].fd = -1;
  if (err_fd_ < 0) fds[1].fd = -1;
  if (::poll(fds, 2, timeout_ms) <= 0) return;
  if (fds[0].revents && !drain(master_, screen_)) {
    ::close(master_);
    master_ = -1;
  }
  if (fds[1].revents && !drain(err_fd_, err_)) {
    ::close(err_fd_);
    err_fd_ = -1;
  }
}

bool PtySession::waitFor(std::string_view text, size_t from, int timeout_ms) {
  const int64_t deadline = nowMs() + timeout_ms;
  for (;;) {
    if (screen_.size() >= from &&
        screen_.find(text, from) != std::string::npos) {
      return true;
    }
    int left = static_cast<int>(deadline - nowMs());
    if (left <= 0 || (master_ < 0 && err_fd_ < 0)) return false;
    pump(left);
  }
}

int PtySession::wait(int timeout_ms) {
  if (status_ >= 0 || pid_ <= 0) return status_;
  const int64_t deadline = nowMs() + timeout_ms;
  int status = 0;
  for (;;) {
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (nowMs() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      ADD_FAILURE() << "rilk did not end within " << timeout_ms << " ms";
      break;
    }
    pump(20);
  }
  // Collect what is still buffered in the terminal and the pipe.
  while (master_ >= 0 || err_fd_ >= 0) {
    size_t before = screen_.size() + err_.size();
    pump(50);
    if (screen_.size() + err_.size() == before) break;
  }
  status_ = decodeStatus(status);
  return status_;
}

std::vector<std::string> PtySession::calls() const {
  static const std::map<char, std::string> kNames = {
      {'w', "write "},
      {'e', "stderr "},
      {'s', "sigaction "},
      {'t', "tcsetattr"}};
  std::vector<std::string> out;
  std::optional<std::string> log = readFile(log_path_);
  if (!log) return out;
  size_t pos = 0;
  while (pos + 5 <= log->size()) {
    const char kind = (*log)[pos];
    uint32_t len;
    memcpy(&len, log->data() + pos + 1, 4);
    pos += 5;
    if (pos + len > log->size() || !kNames.contains(kind)) break;
    out.push_back(kNames.at(kind) + log->substr(pos, len));
    pos += len;
  }
  return out;
}

std::vector<std::string> PtySession::writes() const {
  std::vector<std::string> out;
  for (const std::string& call : calls()) {
    if (call.starts_with("write ")) out.push_back(call.substr(6));
  }
  return out;
}

termios PtySession::attributes() const {
  termios t = {};
  if (::tcgetattr(master_, &t) != 0) {
    ADD_FAILURE() << "tcgetattr: " << strerror(errno);
  }
  return t;
}

void PtySession::resize(int columns, int rows) {
  winsize size = {};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ::ioctl(master_, TIOCSWINSZ, &size);
}

pid_t PtySession::foreground() const { return ::tcgetpgrp(master_); }

termios freshAttributes() {
  termios t = {};
  int master, slave;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty failed";
    return t;
  }
  ::tcgetattr(slave, &t);
  ::close(slave);
  ::close(master);
  return t;
}

bool sameAttributes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace rilk::test
