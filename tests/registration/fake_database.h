// A scripted database access and window that write every call, releases
// included, into one shared log, so a test can check the exact order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "database_access/database_access.h"
#include "registration/registration_view.h"

namespace lorvanta::testing {

struct Script {
  int matchingRows = 0;
  // The operation that throws, as written in the log ("C1.open", "R1.eof",
  // "createConnection", "window.showMessage(Selesai)", ...); empty for none.
  std::string failAt;
  std::u16string description = u"Fout: het bestand is vergrendeld.";
  bool throwStdException = false;
};

struct Log {
  std::vector<std::string> calls;
  // Every connection string set, in order.
  std::vector<std::u16string> connectionStrings;
};

class FakeDatabase : public DatabaseAccess {
 public:
  FakeDatabase(Script& script, Log& log) : script_(script), log_(log) {}
  std::shared_ptr<Connection> createConnection() override;
  std::shared_ptr<Recordset> createRecordset() override;

 private:
  Script& script_;
  Log& log_;
  int connections_ = 0;
  int recordsets_ = 0;
};

class FakeWindow : public RegistrationView {
 public:
  FakeWindow(Script& script, Log& log, std::u16string driveText)
      : script_(script), log_(log), driveText_(std::move(driveText)) {}
  std::u16string driveText() const override;
  void showMessage(const std::u16string& text) override;
  void close() override;

  std::vector<std::u16string> messages;

 private:
  Script& script_;
  Log& log_;
  std::u16string driveText_;
};

}  // namespace lorvanta::testing
