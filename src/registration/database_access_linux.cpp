#include "registration/database_access.h"

namespace lorvanta {

namespace {
class NoDatabaseAccess : public DatabaseAccess {
 public:
  std::shared_ptr<Connection> createConnection() override {
    throw DatabaseError(u"No database engine is available.");
  }
  std::shared_ptr<Recordset> createRecordset() override {
    throw DatabaseError(u"No database engine is available.");
  }
};
}  // namespace

// Placeholder until the engine adapter lands.
std::unique_ptr<DatabaseAccess> makePlatformDatabaseAccess() {
  return std::make_unique<NoDatabaseAccess>();
}

}  // namespace lorvanta
