// The key decoder over any bytes: fed at once, fed in random chunks, and
// stopped after every ending key with the rest fed again (as the console
// does between reads), it must hand out the same codes.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "terminal/keys.h"

namespace {

using rilk::KeyCode;
using rilk::KeyDecoder;

std::vector<KeyCode> atOnce(std::string_view bytes) {
  std::vector<KeyCode> codes;
  KeyDecoder decoder;
  size_t used = decoder.feed(bytes, [&](KeyCode c) {
    codes.push_back(c);
    return true;
  });
  if (used != bytes.size()) std::abort();
  return codes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  // The chunk sizes come from the front of the input, the bytes from the
  // rest, so that the corpus keeps readable key bytes at its end.
  std::vector<size_t> chunks;
  for (int i = 0; i < 16 && provider.remaining_bytes() > 0; ++i) {
    chunks.push_back(provider.ConsumeIntegralInRange<size_t>(1, 8));
  }
  const std::string bytes = provider.ConsumeRemainingBytesAsString();
  const std::vector<KeyCode> expected = atOnce(bytes);

  // In chunks.
  {
    std::vector<KeyCode> codes;
    KeyDecoder decoder;
    size_t at = 0;
    for (size_t i = 0; at < bytes.size(); ++i) {
      size_t n = chunks.empty() ? 1 : chunks[i % chunks.size()];
      std::string_view piece = std::string_view(bytes).substr(at, n);
      if (decoder.feed(piece, [&](KeyCode c) {
            codes.push_back(c);
            return true;
          }) != piece.size()) {
        std::abort();
      }
      at += piece.size();
    }
    if (codes != expected) std::abort();
  }

  // Stopped after each ending key; what was not used is fed again.
  {
    std::vector<KeyCode> codes;
    KeyDecoder decoder;
    std::string_view rest = bytes;
    for (size_t feeds = 0; !rest.empty(); ++feeds) {
      size_t used = decoder.feed(rest, [&](KeyCode c) {
        codes.push_back(c);
        return !rilk::isEndingKey(c);
      });
      if (used > rest.size() || feeds > bytes.size()) std::abort();
      rest.remove_prefix(used);
    }
    if (codes != expected) std::abort();
  }
  return 0;
}
