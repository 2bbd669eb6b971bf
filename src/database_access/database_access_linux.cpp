// The database access on Linux: ADO-shaped objects over our Jet 4 engine.
// Engine errors become DatabaseError with the engine's description.
//
// The connection's Open takes the database lock, rolls back an interrupted
// commit and reads the file under the lock; the lock is held until the
// connection is released (after the record set), so nothing can change the
// table between the existence query and Update. A row started with AddNew
// lives in memory until Update; releasing the record set before that
// discards it.
#include <filesystem>
#include <optional>

#include "common/shown_text.h"
#include "common/utf16.h"
#include "database_access/connection_string.h"
#include "database_access/database_access.h"
#include "database_access/whole_file_check_linux.h"
#include "jet/base/error.h"
#include "jet/operation/database.h"
#include "jet/operation/query.h"
#include "jet/operation/row_insert.h"
#include "jet/operation/open_for_update.h"
#include "jet/operation/value_convert.h"
#include "winpath/wine_prefix.h"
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

// The database as messages name it: a Windows path as typed, a host path as
// it is opened (joined with '/'), and neither able to break a line.
std::u16string shownDatabase(const std::u16string& dataSource, const std::filesystem::path& path) {
  const bool windowsPath = dataSource.size() >= 2 && dataSource[1] == u':';
  return escapeControls(windowsPath ? dataSource : fromUtf8(path.string()));
}

[[noreturn]] void fail(std::u16string_view description) {
  throw DatabaseError(std::u16string(description));
}

// Runs engine code, turning its errors into the seam's error. The engine
// names files as the Data Source gave them.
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
  explicit JetConnection(WholeFileCheckObserver observer) : observer_(std::move(observer)) {}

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
    const std::u16string shown = shownDatabase(*dataSource, path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      // Without the prefix or its drive, the usual message alone would not
      // say that the search never reached the application's folder.
      const std::u16string why = escapeControls(missingDriveExplanation(*dataSource));
      fail(u"Could not find file '" + shown + u"'." + (why.empty() ? u"" : u" " + why));
    }
    const jet::FileName database(path, toUtf8(shown));
    database_ = engine([&] { return std::shared_ptr<jet::Database>(jet::openForUpdate(database, password, observer_)); });
  }

  std::shared_ptr<jet::Database> database() const { return database_; }

 private:
  WholeFileCheckObserver observer_;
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
    try {
      engine([&] {
        jet::SelectQuery query = jet::parseQuery(source);
        database_ = connection->database();
        result_ = jet::runQuery(*database_, query);
      });
    } catch (const DatabaseError&) {
      database_.reset();
      throw;
    }
  }

  bool eof() override {
    requireOpen();
    return result_->rows.empty();
  }

  void addNew() override {
    requireOpen();
    newRow_ = jet::startRow(result_->table);
  }

  void setCollect(const std::u16string& field, const std::u16string& value) override {
    requireOpen();
    if (!newRow_) fail(u"Either BOF or EOF is True, or the current record has been deleted.");
    engine([&] { jet::assignText(result_->table, *newRow_, field, value); });
  }

  void update() override {
    requireOpen();
    if (!newRow_) fail(u"Either BOF or EOF is True, or the current record has been deleted.");
    engine([&] { jet::insertRow(*database_, result_->table, *newRow_, jet::oleDateNow()); });
    newRow_.reset();
  }

 private:
  static constexpr int kCommandText = 1;  // adCmdText

  void requireOpen() const {
    if (!result_) fail(u"Operation is not allowed when the object is closed.");
  }

  // Declared first, released last: the database outlives everything read in it.
  std::shared_ptr<jet::Database> database_;
  std::optional<jet::QueryResult> result_;
  std::optional<jet::NewRow> newRow_;
};

class JetDatabaseAccess : public DatabaseAccess {
 public:
  explicit JetDatabaseAccess(WholeFileCheckObserver observer) : observer_(std::move(observer)) {}
  std::shared_ptr<Connection> createConnection() override { return std::make_shared<JetConnection>(observer_); }
  std::shared_ptr<Recordset> createRecordset() override { return std::make_shared<JetRecordset>(); }

 private:
  WholeFileCheckObserver observer_;
};

}  // namespace

std::unique_ptr<DatabaseAccess> makePlatformDatabaseAccess() { return makePlatformDatabaseAccess({}); }

std::unique_ptr<DatabaseAccess> makePlatformDatabaseAccess(WholeFileCheckObserver observer) {
  return std::make_unique<JetDatabaseAccess>(std::move(observer));
}

}  // namespace lorvanta
