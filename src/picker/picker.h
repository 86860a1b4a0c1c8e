// pick shows a list of entries under a label on the terminal, lets the user
// move a highlight with the keys and returns the entry the user confirms.
#ifndef RILK_PICKER_PICKER_H_
#define RILK_PICKER_PICKER_H_

#include <string>
#include <string_view>
#include <vector>

#include "error.h"

namespace rilk {

struct PickResult {
  int index = 0;     // position of the chosen entry
  std::string text;  // the entry's exact bytes
  Error error;       // "^C", "^D" or the console's error
};

PickResult pick(std::string_view label, const std::vector<std::string>& entries,
                int cursor, int window_start);

}  // namespace rilk

#endif  // RILK_PICKER_PICKER_H_
