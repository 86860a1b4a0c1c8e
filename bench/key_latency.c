/* key-latency [-n KEYS] [-l LINES] COMMAND [ARG...]
 *
 * Starts COMMAND (rilk in pick mode, over a database with at least ten
 * rows) on a pseudo-terminal of 80x24, waits for its first frame of LINES
 * lines (7: help, label and five item rows), then sends the Down key KEYS
 * times (1000), one at a time, and times each from the write of the key to
 * the read of the last byte of the redrawn frame. A redraw moves through
 * the frame area line by line, so a frame is complete once LINES line-down
 * sequences have arrived after the key. Ends the picker with Ctrl-D, then
 * prints the median, the 99th percentile and the maximum in microseconds,
 * and the CPU time the command spent per key: from the scheduler's count
 * of its time on a CPU (/proc/PID/schedstat) over the keys alone, or where
 * that is missing its whole user and system time divided by KEYS. A busy
 * machine inflates the latencies, but hardly the CPU time.
 *
 * Exit status 0 on success, 1 when the command stops drawing frames. */
#include <errno.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static const int kWaitMs = 5000;
static const char kDown[] = "\x1b[B";
static const char kLineDown[] = "\x1b[1B";

static double nowUs(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec * 1e6 + (double)ts.tv_nsec / 1e3;
}

/* Matches `pattern` across reads; `state` is the length matched so far.
 * The pattern starts with ESC and has no other ESC, so a mismatch restarts
 * the match at the current byte alone. */
static int countMatches(const char* data, size_t size, const char* pattern,
                        size_t* state) {
  size_t length = strlen(pattern);
  int found = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == pattern[*state]) {
      if (++*state == length) {
        ++found;
        *state = 0;
      }
    } else {
      *state = data[i] == pattern[0] ? 1 : 0;
    }
  }
  return found;
}

/* Reads from `fd` until `want` occurrences of `pattern` have arrived.
 * Returns 0, or -1 on timeout or end of output. */
static int readUntil(int fd, const char* pattern, int want) {
  size_t state = 0;
  int seen = 0;
  char buffer[4096];
  while (seen < want) {
    struct pollfd p = {.fd = fd, .events = POLLIN};
    int ready = poll(&p, 1, kWaitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return -1;
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return -1;
    seen += countMatches(buffer, (size_t)got, pattern, &state);
  }
  return 0;
}

static int compareDoubles(const void* a, const void* b) {
  double x = *(const double*)a;
  double y = *(const double*)b;
  return (x > y) - (x < y);
}

/* Nearest-rank percentile of sorted values. */
static double percentile(const double* sorted, int count, double p) {
  int rank = (int)(p / 100.0 * count + 0.999999);
  if (rank < 1) rank = 1;
  if (rank > count) rank = count;
  return sorted[rank - 1];
}

/* The time `pid` has spent on a CPU so far, in microseconds, or -1 when
 * the system does not tell. */
static double cpuTimeUs(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%ld/schedstat", (long)pid);
  FILE* f = fopen(path, "r");
  if (f == NULL) return -1;
  unsigned long long ns = 0;
  int got = fscanf(f, "%llu", &ns);
  fclose(f);
  return got == 1 ? (double)ns / 1e3 : -1;
}

/* Ends the command and returns the user and system time it used, in
 * microseconds. */
static double finish(int fd, pid_t child) {
  (void)write(fd, "\x04", 1);
  char buffer[4096];
  struct pollfd p = {.fd = fd, .events = POLLIN};
  while (poll(&p, 1, kWaitMs) > 0 && read(fd, buffer, sizeof buffer) > 0) {
  }
  close(fd);
  int status;
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  struct rusage usage;
  if (getrusage(RUSAGE_CHILDREN, &usage) != 0) return 0;
  return (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
         (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

int main(int argc, char** argv) {
  int keys = 1000;
  int lines = 7;
  int opt;
  while ((opt = getopt(argc, argv, "+n:l:")) != -1) {
    if (opt == 'n') keys = atoi(optarg);
    else if (opt == 'l') lines = atoi(optarg);
    else return 2;
  }
  if (optind >= argc || keys < 1 || lines < 1) {
    fprintf(stderr, "usage: %s [-n KEYS] [-l LINES] COMMAND [ARG...]\n",
            argv[0]);
    return 2;
  }

  struct winsize size = {.ws_row = 24, .ws_col = 80};
  int fd = -1;
  pid_t child = forkpty(&fd, NULL, NULL, &size);
  if (child < 0) {
    perror("forkpty");
    return 1;
  }
  if (child == 0) {
    setenv("TERM", "xterm-256color", 1);
    execvp(argv[optind], argv + optind);
    perror(argv[optind]);
    _exit(127);
  }

  /* The first frame ends each of its lines with a newline. */
  if (readUntil(fd, "\n", lines) != 0) {
    fprintf(stderr, "key-latency: no first frame of %d lines\n", lines);
    finish(fd, child);
    return 1;
  }
  double* took = malloc(sizeof(double) * (size_t)keys);
  if (took == NULL) return 1;
  double cpu_before = cpuTimeUs(child);
  for (int i = 0; i < keys; ++i) {
    double start = nowUs();
    if (write(fd, kDown, sizeof kDown - 1) != (ssize_t)(sizeof kDown - 1) ||
        readUntil(fd, kLineDown, lines) != 0) {
      fprintf(stderr, "key-latency: no frame after key %d\n", i + 1);
      finish(fd, child);
      free(took);
      return 1;
    }
    took[i] = nowUs() - start;
  }
  double cpu_after = cpuTimeUs(child);
  double cpu = finish(fd, child);
  if (cpu_before >= 0 && cpu_after >= 0) cpu = cpu_after - cpu_before;

  qsort(took, (size_t)keys, sizeof took[0], compareDoubles);
  printf("keys %d p50 %.1f us p99 %.1f us max %.1f us cpu %.1f us/key\n",
         keys, percentile(took, keys, 50), percentile(took, keys, 99),
         took[keys - 1], cpu / keys);
  free(took);
  return 0;
}
