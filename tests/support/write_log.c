/* Preloaded into rilk by the end-to-end tests: every write(2) to standard
 * output, every write attempted on standard error (whether it went out or
 * not), every sigaction(2) that installs a handler and every tcsetattr(3)
 * is also appended to the file named by RILK_WRITE_LOG as one record, so
 * that a test can check the boundaries of writes and the order of the calls,
 * not only the byte stream. A record is a kind byte ('w', 'e', 's' or 't'),
 * a 4-byte length (host order) and the bytes: those written or attempted,
 * or the signal number in decimal. Only a process named "rilk" logs. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

static int log_fd = -2;

static int logFd(void) {
  if (log_fd == -2) {
    const char* path = getenv("RILK_WRITE_LOG");
    log_fd = -1;
    if (path != NULL && strcmp(program_invocation_short_name, "rilk") == 0) {
      log_fd = (int)syscall(SYS_openat, AT_FDCWD, path,
                            O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
      /* Not on a standard stream that the run has closed. */
      if (log_fd >= 0 && log_fd <= 2) {
        int high = fcntl(log_fd, F_DUPFD_CLOEXEC, 10);
        close(log_fd);
        log_fd = high;
      }
    }
  }
  return log_fd;
}

static void logRecord(char kind, const void* bytes, size_t size) {
  int saved = errno;
  int out = logFd();
  if (out >= 0 && size <= 65536) {
    char record[5 + 65536];
    uint32_t len = (uint32_t)size;
    record[0] = kind;
    memcpy(record + 1, &len, 4);
    memcpy(record + 5, bytes, size);
    syscall(SYS_write, out, record, 5 + size);
  }
  errno = saved;
}

ssize_t write(int fd, const void* buf, size_t count) {
  if (fd == 2) logRecord('e', buf, count);  /* before a SIGPIPE can strike */
  ssize_t n = syscall(SYS_write, fd, buf, count);
  if (fd == 1 && n > 0) logRecord('w', buf, (size_t)n);
  return n;
}

int sigaction(int sig, const struct sigaction* act, struct sigaction* old) {
  static int (*real)(int, const struct sigaction*, struct sigaction*);
  if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, "sigaction");
  if (act != NULL && act->sa_handler != SIG_DFL && act->sa_handler != SIG_IGN) {
    char number[16];
    int len = snprintf(number, sizeof number, "%d", sig);
    logRecord('s', number, (size_t)len);
  }
  return real(sig, act, old);
}

int tcsetattr(int fd, int when, const struct termios* mode) {
  static int (*real)(int, int, const struct termios*);
  if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, "tcsetattr");
  logRecord('t', "", 0);
  return real(fd, when, mode);
}
