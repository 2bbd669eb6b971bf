#include "registration/registration_check.h"

#include <memory>

#include "database_access/connection_string.h"
#include "registration/registration.h"

namespace lorvanta {

bool code455Registered(DatabaseAccess& database, const std::u16string& targetFolder,
                       const std::u16string& dbPassword) {
  // Declared in this order, the record set is released before the connection.
  const std::shared_ptr<Connection> cnDb = database.createConnection();
  cnDb->setConnectionString(buildConnectionString(targetFolder, dbPassword));
  cnDb->open();
  const std::shared_ptr<Recordset> rsTabel = database.createRecordset();
  rsTabel->open(std::u16string(kExistenceQuery), *cnDb, adOpenKeyset, adLockOptimistic,
                adOptionUnspecified);
  return !rsTabel->eof();
}

}  // namespace lorvanta
