#include "error.h"

#include <errno.h>
#include <string.h>

namespace rilk {
namespace {

struct Reason {
  int err;
  const char* text;
};

// The errors that the program's own calls, SQLite's file and lock calls,
// the user database and the terminal can report, in the words users know
// them by. A table rather than the C library's texts, so that the words do
// not depend on the platform.
constexpr Reason kReasons[] = {
    {EPERM, "operation not permitted"},
    {ENOENT, "no such file or directory"},
    {EINTR, "interrupted system call"},
    {EIO, "input/output error"},
    {ENXIO, "no such device or address"},
    {EBADF, "bad file descriptor"},
    {EAGAIN, "resource temporarily unavailable"},
    {ENOMEM, "cannot allocate memory"},
    {EACCES, "permission denied"},
    {EBUSY, "device or resource busy"},
    {EEXIST, "file exists"},
    {ENODEV, "no such device"},
    {ENOTDIR, "not a directory"},
    {EISDIR, "is a directory"},
    {EINVAL, "invalid argument"},
    {ENFILE, "too many open files in system"},
    {EMFILE, "too many open files"},
    {ENOTTY, "inappropriate ioctl for device"},
    {EFBIG, "file too large"},
    {ENOSPC, "no space left on device"},
    {EROFS, "read-only file system"},
    {EPIPE, "broken pipe"},
    {ERANGE, "numerical result out of range"},
    {EDEADLK, "resource deadlock avoided"},
    {ENAMETOOLONG, "file name too long"},
    {ENOLCK, "no locks available"},
    {ENOSYS, "function not implemented"},
    {ELOOP, "too many levels of symbolic links"},
    {EOVERFLOW, "value too large for defined data type"},
    {EDQUOT, "disk quota exceeded"},
    {ESTALE, "stale file handle"},
    {EOPNOTSUPP, "operation not supported"},
};

}  // namespace

const std::string& Error::text() const {
  static const std::string kNone;
  return text_ ? *text_ : kNone;
}

std::string systemReason(int err) {
  for (const Reason& reason : kReasons) {
    if (reason.err == err) return reason.text;
  }
  // Anything else is rare enough to take the C library's words for it.
  std::string reason = ::strerror(err);
  for (char& c : reason) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return reason;
}

Error fileError(std::string_view op, std::string_view path, int err) {
  std::string text;
  text.append(op).append(" ").append(path).append(": ");
  text.append(systemReason(err));
  return Error(std::move(text));
}

}  // namespace rilk
