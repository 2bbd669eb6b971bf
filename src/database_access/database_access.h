// The database operations the registration uses, shaped like ADO's Connection
// and Recordset. One implementation per platform: real ADO on Windows
// (database_access_win32.cpp), our Jet engine on Linux (database_access_linux.cpp).
//
// Dropping the last reference to an object closes it and discards a started,
// unwritten row; there is no Close.
#pragma once

#include <memory>
#include <string>

namespace lorvanta {

// Every failing operation throws this; only the description is ever shown.
class DatabaseError {
 public:
  explicit DatabaseError(std::u16string description) : description_(std::move(description)) {}
  const std::u16string& description() const { return description_; }

 private:
  std::u16string description_;
};

inline constexpr int adOpenKeyset = 1;
inline constexpr int adLockOptimistic = 3;
inline constexpr int adOptionUnspecified = -1;

class Connection {
 public:
  virtual ~Connection() = default;
  virtual void setConnectionString(const std::u16string& connectionString) = 0;
  // Open with every argument at its default: the connection string alone applies.
  virtual void open() = 0;
};

class Recordset {
 public:
  virtual ~Recordset() = default;
  virtual void open(const std::u16string& source, Connection& activeConnection, int cursorType,
                    int lockType, int options) = 0;
  virtual bool eof() = 0;
  virtual void addNew() = 0;
  // Assigns a field of the new row by name (the Collect property).
  virtual void setCollect(const std::u16string& field, const std::u16string& value) = 0;
  virtual void update() = 0;
};

class DatabaseAccess {
 public:
  virtual ~DatabaseAccess() = default;
  virtual std::shared_ptr<Connection> createConnection() = 0;
  virtual std::shared_ptr<Recordset> createRecordset() = 0;
};

// The platform's database access, made once at start.
std::unique_ptr<DatabaseAccess> makePlatformDatabaseAccess();

}  // namespace lorvanta
