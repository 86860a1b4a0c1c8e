/* Preloaded into rilk by the end-to-end tests: every write(2) to standard
 * output is also appended to the file named by RILK_WRITE_LOG as one record,
 * a 4-byte length (host order) and the bytes, so that a test can check the
 * boundaries of writes and not only the byte stream. Only a process named
 * "rilk" logs. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

static int log_fd = -2;

static int logFd(void) {
  if (log_fd == -2) {
    const char* path = getenv("RILK_WRITE_LOG");
    log_fd = -1;
    if (path != NULL && strcmp(program_invocation_short_name, "rilk") == 0) {
      log_fd = (int)syscall(SYS_openat, AT_FDCWD, path,
                            O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    }
  }
  return log_fd;
}

ssize_t write(int fd, const void* buf, size_t count) {
  ssize_t n = syscall(SYS_write, fd, buf, count);
  if (fd == 1 && n > 0) {
    int saved = errno;
    int out = logFd();
    if (out >= 0) {
      char record[4 + 65536];
      uint32_t len = (uint32_t)n;
      if ((size_t)n <= 65536) {
        memcpy(record, &len, 4);
        memcpy(record + 4, buf, (size_t)n);
        syscall(SYS_write, out, record, 4 + (size_t)n);
      }
    }
    errno = saved;
  }
  return n;
}
