#include "store/store.h"

#include "store/database.h"

namespace rilk {

Result<std::string> dbPath() { return {{}, Error("not built")}; }
Error create(Database&) { return Error("not built"); }
Error dirInsert(Database&, std::string_view) { return Error("not built"); }
Result<std::vector<std::string>> dirList(Database&) {
  return {{}, Error("not built")};
}

}  // namespace rilk
