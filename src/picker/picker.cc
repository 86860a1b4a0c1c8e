#include "picker/picker.h"

namespace rilk {

PickResult pick(std::string_view, const std::vector<std::string>&, int, int) {
  return {0, {}, Error("not built")};
}

}  // namespace rilk
