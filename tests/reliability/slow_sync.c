/* Preloaded into rilk by the crash test: every fsync and fdatasync first
 * sleeps RILK_SYNC_DELAY_US microseconds (default 2000), then does the real
 * call. A commit then spans a few milliseconds at every stage, whatever the
 * disk, so that kills at random moments often land inside one. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>

static void delay(void) {
  static long us = -1;
  if (us < 0) {
    const char* text = getenv("RILK_SYNC_DELAY_US");
    us = text ? atol(text) : 2000;
  }
  struct timespec t = {us / 1000000, (us % 1000000) * 1000};
  while (nanosleep(&t, &t) != 0) {
  }
}

int fsync(int fd) {
  static int (*real)(int);
  if (!real) *(void**)&real = dlsym(RTLD_NEXT, "fsync");
  delay();
  return real(fd);
}

int fdatasync(int fd) {
  static int (*real)(int);
  if (!real) *(void**)&real = dlsym(RTLD_NEXT, "fdatasync");
  delay();
  return real(fd);
}
