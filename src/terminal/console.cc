#include "terminal/console.h"

namespace rilk {

const Error& consoleInterrupt() {
  static const Error kInterrupt("Interrupt");
  return kInterrupt;
}

const Error& consoleEof() {
  static const Error kEof("EOF");
  return kEof;
}

std::unique_ptr<Console> Console::open() { return nullptr; }

}  // namespace rilk
