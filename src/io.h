// Writing to a descriptor, whole: short writes and EINTR are retried, so
// that each piece of output is handed to the system as one write where it
// fits. A write that takes no byte ends it short, with no error number.
#ifndef RILK_IO_H_
#define RILK_IO_H_

#include <cstddef>
#include <string_view>

namespace rilk {

struct WriteOutcome {
  size_t count = 0;  // bytes written
  int err = 0;       // errno of the failed write, 0 when all went out
};

WriteOutcome writeAll(int fd, std::string_view bytes);

}  // namespace rilk

#endif  // RILK_IO_H_
