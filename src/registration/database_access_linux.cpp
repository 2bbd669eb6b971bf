// The database access on Linux: ADO-shaped objects over our Jet 4 engine.
// Engine errors become DatabaseError with the engine's description.
#include <filesystem>
#include <optional>

#include "common/utf16.h"
#include "jet/database.h"
#include "jet/error.h"
#include "jet/query.h"
#include "registration/connection_string.h"
#include "registration/database_access.h"
#include "winpath/winpath.h"

namespace lorvanta {

namespace {

constexpr std::u16string_view kProvider = u"Microsoft.Jet.OLEDB.4.0";

bool sameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 0x20);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 0x20);
    if (x != y) return false;
  }
  return true;
}

[[noreturn]] void fail(std::u16string_view description) {
  throw DatabaseError(std::u16string(description));
}

// Runs engine code, turning its errors into the seam's error.
template <typename F>
auto engine(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const jet::JetError& e) {
    throw DatabaseError(fromUtf8(e.what()));
  }
}

class JetConnection : public Connection {
 public:
  void setConnectionString(const std::u16string& connectionString) override {
    if (database_) fail(u"Operation is not allowed when the object is open.");
    connectionString_ = connectionString;
  }

  void open() override {
    if (database_) fail(u"Operation is not allowed when the object is open.");
    std::optional<std::u16string> provider, dataSource;
    std::u16string password;
    for (const auto& [key, value] : parseConnectionString(connectionString_)) {
      if (sameIgnoringCase(key, u"Provider")) provider = value;
      else if (sameIgnoringCase(key, u"Data Source")) dataSource = value;
      else if (sameIgnoringCase(key, u"Jet OLEDB:Database Password")) password = value;
    }
    if (!provider || !sameIgnoringCase(*provider, kProvider)) {
      fail(u"Provider cannot be found. It may not be properly installed.");
    }
    if (!dataSource) fail(u"The connection string names no Data Source.");
    std::filesystem::path path = resolveWindowsPath(*dataSource);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      fail(u"Could not find file '" + *dataSource + u"'.");
    }
    database_ = engine([&] {
      return std::shared_ptr<jet::Database>(jet::Database::open(jet::openPageFile(path, false), password));
    });
  }

  std::shared_ptr<jet::Database> database() const { return database_; }

 private:
  std::u16string connectionString_;
  std::shared_ptr<jet::Database> database_;
};

class JetRecordset : public Recordset {
 public:
  void open(const std::u16string& source, Connection& activeConnection, int cursorType, int lockType,
            int options) override {
    if (result_) fail(u"Operation is not allowed when the object is open.");
    auto* connection = dynamic_cast<JetConnection*>(&activeConnection);
    if (!connection || !connection->database()) {
      fail(u"Operation is not allowed when the object is closed.");
    }
    if (cursorType != adOpenKeyset) fail(u"Only a keyset cursor is supported.");
    if (lockType != adLockOptimistic) fail(u"Only optimistic locking is supported.");
    if (options != adOptionUnspecified && options != kCommandText) {
      fail(u"The record set source must be a query text.");
    }
    database_ = connection->database();
    result_ = engine([&] { return jet::runQuery(*database_, jet::parseQuery(source)); });
  }

  bool eof() override {
    requireOpen();
    return result_->rows.empty();
  }

  void addNew() override {
    requireOpen();
    fail(u"Adding rows is not yet supported by this database engine.");
  }

  void setCollect(const std::u16string&, const std::u16string&) override {
    requireOpen();
    fail(u"Adding rows is not yet supported by this database engine.");
  }

  void update() override {
    requireOpen();
    fail(u"Adding rows is not yet supported by this database engine.");
  }

 private:
  static constexpr int kCommandText = 1;  // adCmdText

  void requireOpen() const {
    if (!result_) fail(u"Operation is not allowed when the object is closed.");
  }

  std::shared_ptr<jet::Database> database_;
  std::optional<jet::QueryResult> result_;
};

class JetDatabaseAccess : public DatabaseAccess {
 public:
  std::shared_ptr<Connection> createConnection() override { return std::make_shared<JetConnection>(); }
  std::shared_ptr<Recordset> createRecordset() override { return std::make_shared<JetRecordset>(); }
};

}  // namespace

std::unique_ptr<DatabaseAccess> makePlatformDatabaseAccess() {
  return std::make_unique<JetDatabaseAccess>();
}

}  // namespace lorvanta
