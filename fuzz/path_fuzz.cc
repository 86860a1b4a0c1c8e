// The lexical path clean and join over any text: the result is clean (no
// "//", no "." element, no trailing "/" but for "/" itself, never empty, no
// ".." after the root) and cleaning it again changes nothing.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "path.h"

namespace {

void checkClean(const std::string& p) {
  if (p.empty()) std::abort();
  if (p.find("//") != std::string::npos) std::abort();
  if (p.size() > 1 && p.back() == '/') std::abort();
  if (p != "." && (p == "./" || p.rfind("./", 0) == 0 ||
                   p.find("/./") != std::string::npos ||
                   (p.size() >= 2 && p.compare(p.size() - 2, 2, "/.") == 0))) {
    std::abort();
  }
  if (p == "/.." || p.rfind("/../", 0) == 0) std::abort();
  if (rilk::cleanPath(p) != p) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::string dir = provider.ConsumeRandomLengthString(256);
  const std::string name = provider.ConsumeRemainingBytesAsString();
  checkClean(rilk::cleanPath(dir));
  checkClean(rilk::cleanPath(name));
  const std::string joined = rilk::joinPath(dir, name);
  checkClean(joined);
  // An absolute directory stays absolute.
  if (!dir.empty() && dir[0] == '/' && joined[0] != '/') std::abort();
  return 0;
}
