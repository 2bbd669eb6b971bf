// The database access on Windows: ADO's own Connection and Recordset objects,
// used through the interfaces of ADO 2.1, which every ADO since provides.
#include "database_access/database_access.h"

#include <windows.h>
#include <objbase.h>

#include "database_access/ado_interfaces_win32.h"

#include "database_access/ado_error_win32.h"
#include "database_access/com_ref_win32.h"

namespace lorvanta {

namespace {

template <class Interface>
ComRef<Interface> create(const CLSID& objectClass, const IID& interfaceId) {
  ComRef<Interface> object;
  forgetErrorInfo();
  const HRESULT hr =
      CoCreateInstance(objectClass, nullptr, CLSCTX_INPROC_SERVER, interfaceId, object.putVoid());
  throwIfFailed(hr, nullptr);
  if (!object) throw DatabaseError(u"ADO gave no object.");
  return object;
}

class AdoConnection final : public Connection {
 public:
  AdoConnection() : connection_(create<ado::Connection>(ado::kConnectionClass, ado::kConnectionInterface)) {}

  void setConnectionString(const std::u16string& connectionString) override {
    const Bstr text(connectionString);
    forgetErrorInfo();
    throwIfFailed(connection_->put_ConnectionString(text.get()), connection_.get());
    connectionString_ = connectionString;
  }

  void open() override {
    forgetErrorInfo();
    const HRESULT hr = connection_->Open(nullptr, nullptr, nullptr, adOptionUnspecified);
    if (FAILED(hr))
      throw DatabaseError(describeOpenFailure(hr, connection_.get(), connectionString_));
  }

  ado::Connection* object() const { return connection_.get(); }

 private:
  ComRef<ado::Connection> connection_;
  std::u16string connectionString_;  // names the provider when Open fails without a description
};

class AdoRecordset final : public Recordset {
 public:
  AdoRecordset() : recordset_(create<ado::Recordset>(ado::kRecordsetClass, ado::kRecordsetInterface)) {}

  void open(const std::u16string& source, Connection& activeConnection, int cursorType,
            int lockType, int options) override {
    auto* ado = dynamic_cast<AdoConnection*>(&activeConnection);
    if (!ado) throw DatabaseError(u"The record set can only be opened over an ADO connection.");
    connection_ = ComRef<ado::Connection>::share(ado->object());
    const Variant query = Variant::text(source);
    // The connection object itself, not its connection string.
    const Variant connection = Variant::dispatch(connection_.get());
    forgetErrorInfo();
    throwIfFailed(recordset_->Open(query.get(), connection.get(),
                                   cursorType, lockType, options),
                  connection_.get());
  }

  bool eof() override {
    VARIANT_BOOL atEnd = VARIANT_FALSE;
    forgetErrorInfo();
    throwIfFailed(recordset_->get_EOF(&atEnd), connection_.get());
    return atEnd != VARIANT_FALSE;
  }

  void addNew() override {
    forgetErrorInfo();
    throwIfFailed(recordset_->AddNew(Variant::missing().get(), Variant::missing().get()),
                  connection_.get());
  }

  void setCollect(const std::u16string& field, const std::u16string& value) override {
    const Variant name = Variant::text(field);
    const Variant text = Variant::text(value);
    forgetErrorInfo();
    throwIfFailed(recordset_->put_Collect(name.get(), text.get()), connection_.get());
  }

  void update() override {
    forgetErrorInfo();
    throwIfFailed(recordset_->Update(Variant::missing().get(), Variant::missing().get()),
                  connection_.get());
  }

 private:
  // Declared first so that it goes last: the record set is released before it.
  ComRef<ado::Connection> connection_;  // for the Errors collection, once opened
  ComRef<ado::Recordset> recordset_;
};

class AdoDatabaseAccess final : public DatabaseAccess {
 public:
  std::shared_ptr<Connection> createConnection() override {
    return std::make_shared<AdoConnection>();
  }
  std::shared_ptr<Recordset> createRecordset() override {
    return std::make_shared<AdoRecordset>();
  }
};

}  // namespace

std::unique_ptr<DatabaseAccess> makePlatformDatabaseAccess() {
  return std::make_unique<AdoDatabaseAccess>();
}

}  // namespace lorvanta
