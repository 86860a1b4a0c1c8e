#include "store/database.h"

namespace rilk {

Database::Database(std::string) {}
Database::~Database() { (void)close(); }
Error Database::close() { return {}; }

}  // namespace rilk
