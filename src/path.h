// Lexical path rules: joining and cleaning texts as paths, without looking
// at the file system. Pure functions, safe from any thread.
#ifndef RILK_PATH_H_
#define RILK_PATH_H_

#include <string>
#include <string_view>

namespace rilk {

// `dir` and `name` joined with "/" and cleaned; an empty `dir` leaves
// `name` alone.
std::string joinPath(std::string_view dir, std::string_view name);

// The shortest path naming the same file as `path` by lexical rules alone:
// runs of "/" become one, "." elements go, ".." goes with the element
// before it (and right after the root), no trailing "/" but for the root
// itself; nothing left gives ".". Symbolic links are not looked at.
std::string cleanPath(std::string_view path);

}  // namespace rilk

#endif  // RILK_PATH_H_
