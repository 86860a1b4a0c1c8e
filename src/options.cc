#include "options.h"

namespace rilk {

ParseOutcome parseOptions(const std::vector<std::string_view>&) { return {}; }
std::string usageText(std::string_view) { return {}; }
std::string quote(std::string_view) { return {}; }

}  // namespace rilk
