/* floor-keys: the least program that answers keys with frames the way
 * rilk's picker does, for key-latency to measure the pseudo-terminal's own
 * share of the key-to-frame time. It puts standard input in raw mode,
 * draws a first frame of 7 lines, and answers every read with a redraw of
 * those 7 lines in one write, until Ctrl-D or the end of input. */
#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

enum { kLines = 7 };

static void writeAll(const char* data, size_t size) {
  while (size > 0) {
    ssize_t wrote = write(STDOUT_FILENO, data, size);
    if (wrote <= 0) return;
    data += wrote;
    size -= (size_t)wrote;
  }
}

int main(void) {
  struct termios saved;
  int raw = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (raw) {
    struct termios mode = saved;
    cfmakeraw(&mode);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &mode);
  }
  char frame[2048];
  size_t size = 0;
  for (int i = 0; i < kLines; ++i)
    size += (size_t)snprintf(frame + size, sizeof frame - size,
                             "\x1b[2K\rline %d of the first frame\n", i);
  writeAll(frame, size);

  char input[64];
  ssize_t got;
  while ((got = read(STDIN_FILENO, input, sizeof input)) > 0 &&
         memchr(input, 4, (size_t)got) == NULL) {
    size = 0;
    for (int i = 0; i < kLines; ++i)
      size += (size_t)snprintf(frame + size, sizeof frame - size, "\x1b[1A");
    for (int i = 0; i < kLines; ++i)
      size += (size_t)snprintf(frame + size, sizeof frame - size,
                               "\x1b[2K\rline %d of a redrawn frame\x1b[1B", i);
    writeAll(frame, size);
  }
  if (raw) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  return 0;
}
