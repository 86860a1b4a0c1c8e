#include "io.h"

#include <errno.h>
#include <unistd.h>

namespace rilk {

WriteOutcome writeAll(int fd, std::string_view bytes) {
  WriteOutcome out;
  while (out.count < bytes.size()) {
    ssize_t n =
        ::write(fd, bytes.data() + out.count, bytes.size() - out.count);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.err = errno;
      break;
    }
    if (n == 0) break;  // took nothing: short, with no error to tell
    out.count += static_cast<size_t>(n);
  }
  return out;
}

}  // namespace rilk
