// A DatabaseAccess that passes every call to another and adds up the time
// spent in each step of the registration: open, query, insert, release.
#pragma once

#include <memory>

#include "database_access/database_access.h"

namespace lorvanta::bench {

struct StepTimes {
  double open = 0, query = 0, insert = 0, release = 0;  // milliseconds
};

class TimedAccess final : public DatabaseAccess {
 public:
  TimedAccess(DatabaseAccess& inner, StepTimes& times) : inner_(inner), times_(times) {}
  std::shared_ptr<Connection> createConnection() override;
  std::shared_ptr<Recordset> createRecordset() override;

 private:
  DatabaseAccess& inner_;
  StepTimes& times_;
};

}  // namespace lorvanta::bench
