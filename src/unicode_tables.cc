#include "unicode.h"

namespace rilk {

bool isPrintable(char32_t) { return false; }
bool isNumber(char32_t) { return false; }
bool isZeroWidthCategory(char32_t) { return false; }
bool isWideScript(char32_t) { return false; }

}  // namespace rilk
