#include "fake_database.h"

#include <stdexcept>

#include "common/utf16.h"

namespace lorvanta::testing {

namespace {

// Logs before it throws, so the failing operation is the last entry of the attempt. The name must
// match in full, arguments included; an empty failAt matches nothing, since no operation has an
// empty name.
void call(Script& script, Log& log, const std::string& operation) {
  log.calls.push_back(operation);
  if (operation != script.failAt) return;
  if (script.throwStdException) throw std::runtime_error("engine fault");
  throw DatabaseError(script.description);
}

class FakeConnection : public Connection {
 public:
  FakeConnection(Script& script, Log& log, std::string name)
      : name(std::move(name)), script_(script), log_(log) {}
  // Writes to the log directly instead of through call, because an exception leaving a destructor
  // would end the program.
  ~FakeConnection() override { log_.calls.push_back(name + " released"); }
  void setConnectionString(const std::u16string& connectionString) override {
    // The string goes into its own list, before the call can throw, and the log entry names only
    // the operation.
    log_.connectionStrings.push_back(connectionString);
    call(script_, log_, name + ".setConnectionString");
  }
  void open() override { call(script_, log_, name + ".open"); }

  const std::string name;

 private:
  Script& script_;
  Log& log_;
};

class FakeRecordset : public Recordset {
 public:
  FakeRecordset(Script& script, Log& log, std::string name)
      : script_(script), log_(log), name_(std::move(name)) {}
  ~FakeRecordset() override { log_.calls.push_back(name_ + " released"); }
  void open(const std::u16string& source, Connection& activeConnection, int cursorType,
            int lockType, int options) override {
    // The pointer form of the cast gives null for a foreign connection, which is then logged as
    // "?" instead of throwing.
    const auto* connection = dynamic_cast<FakeConnection*>(&activeConnection);
    call(script_, log_,
         name_ + ".open(" + toUtf8(source) + ", " + (connection ? connection->name : "?") +
             ", " + std::to_string(cursorType) + ", " + std::to_string(lockType) + ", " +
             std::to_string(options) + ")");
  }
  bool eof() override {
    call(script_, log_, name_ + ".eof");
    // Only zero matters here: with 1 or 3 matching rows the record set is equally not at its end.
    return script_.matchingRows == 0;
  }
  void addNew() override { call(script_, log_, name_ + ".addNew"); }
  void setCollect(const std::u16string& field, const std::u16string& value) override {
    call(script_, log_, name_ + ".setCollect(" + toUtf8(field) + ", " + toUtf8(value) + ")");
  }
  void update() override { call(script_, log_, name_ + ".update"); }

 private:
  Script& script_;
  Log& log_;
  std::string name_;
};

}  // namespace

std::shared_ptr<Connection> FakeDatabase::createConnection() {
  call(script_, log_, "createConnection");
  // The counter moves only after call has returned, so a creation that fails uses up no number and
  // the next connection is still C1.
  return std::make_shared<FakeConnection>(script_, log_, "C" + std::to_string(++connections_));
}

std::shared_ptr<Recordset> FakeDatabase::createRecordset() {
  call(script_, log_, "createRecordset");
  return std::make_shared<FakeRecordset>(script_, log_, "R" + std::to_string(++recordsets_));
}

// Logged without call, so the script cannot make it fail. The method can be const because log_ is
// a reference to an outside object.
std::u16string FakeWindow::driveText() const {
  log_.calls.push_back("window.driveText");
  return driveText_;
}

void FakeWindow::showMessage(const std::u16string& text) {
  // Kept before call can throw, so a message whose display fails is still in the list.
  messages.push_back(text);
  call(script_, log_, "window.showMessage(" + toUtf8(text) + ")");
}

void FakeWindow::close() { call(script_, log_, "window.close"); }

}  // namespace lorvanta::testing
