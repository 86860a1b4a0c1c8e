// Faults that the fuzzers found, kept as plain tests so that a fix stays
// fixed.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "picker/display.h"
#include "picker/picker.h"
#include "terminal/keys.h"

namespace rilk {
namespace {

// Paging down an empty list set the cursor to count - 1, that is -1; a
// following Up then moved the window start to -1 too, and the next frame
// read entries[-1].
TEST(FoundFaults, MovesOnAnEmptyListKeepTheCursorAndWindowAtZero) {
  const std::vector<KeyCode> keys[] = {
      {'l'},
      {key::kRight},
      {'l', 'k'},
      {key::kRight, key::kUp},
      {'l', 'j', 'h', 'k'},
      {'l', 'l', 'k', 'k'},
  };
  const std::vector<std::string> entries;
  for (const std::vector<KeyCode>& sequence : keys) {
    PickerState state = PickerState::place(0, 0, 0);
    for (KeyCode code : sequence) {
      state.applyKey(code);
      SCOPED_TRACE("after key " + std::to_string(code));
      EXPECT_EQ(state.cursor, 0);
      EXPECT_EQ(state.window_start, 0);
    }
    if (state.cursor == 0 && state.window_start == 0) {
      ShownEntries shown(entries);
      EXPECT_EQ(frameLines("Pick a directory", shown, state, 80).size(), 4u);
    }
  }
}

}  // namespace
}  // namespace rilk
