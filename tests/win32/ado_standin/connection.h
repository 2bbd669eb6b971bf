// The ADO Connection class: logs its connection string and Open, opens as
// Jet would (or fails, when the test asks), and keeps the failures of its own
// and its record sets' calls for its Errors collection.
#pragma once

#include <string>
#include <vector>

#include "counted_object.h"
#include "errors.h"
#include "published_ado.h"

namespace ado_standin {

class StandinConnection final : public CountedObject<_ADOConnection> {
 public:
  StandinConnection();

  // The stand-in connection behind an object a caller passed; none for another object.
  static StandinConnection* find(const IDispatch* object);
  bool isOpen() const { return open_; }
  // A failed call of this connection or of a record set over it: its Errors
  // collection then holds the one Error the test described.
  HRESULT fail(HRESULT number);

  HRESULT STDMETHODCALLTYPE get_Properties(ADOProperties**) override { return unexpected("get_Properties"); }
  HRESULT STDMETHODCALLTYPE get_ConnectionString(BSTR*) override { return unexpected("get_ConnectionString"); }
  HRESULT STDMETHODCALLTYPE put_ConnectionString(BSTR connectionString) override;
  HRESULT STDMETHODCALLTYPE get_CommandTimeout(LONG*) override { return unexpected("get_CommandTimeout"); }
  HRESULT STDMETHODCALLTYPE put_CommandTimeout(LONG) override { return unexpected("put_CommandTimeout"); }
  HRESULT STDMETHODCALLTYPE get_ConnectionTimeout(LONG*) override { return unexpected("get_ConnectionTimeout"); }
  HRESULT STDMETHODCALLTYPE put_ConnectionTimeout(LONG) override { return unexpected("put_ConnectionTimeout"); }
  HRESULT STDMETHODCALLTYPE get_Version(BSTR*) override { return unexpected("get_Version"); }
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE Execute(BSTR, VARIANT*, long, _ADORecordset**) override { return unexpected("Execute"); }
  HRESULT STDMETHODCALLTYPE BeginTrans(long*) override { return unexpected("BeginTrans"); }
  HRESULT STDMETHODCALLTYPE CommitTrans() override { return unexpected("CommitTrans"); }
  HRESULT STDMETHODCALLTYPE RollbackTrans() override { return unexpected("RollbackTrans"); }
  HRESULT STDMETHODCALLTYPE Open(BSTR connectionString, BSTR userId, BSTR password,
                                 long options) override;
  HRESULT STDMETHODCALLTYPE get_Errors(ADOErrors** errors) override;
  HRESULT STDMETHODCALLTYPE get_DefaultDatabase(BSTR*) override { return unexpected("get_DefaultDatabase"); }
  HRESULT STDMETHODCALLTYPE put_DefaultDatabase(BSTR) override { return unexpected("put_DefaultDatabase"); }
  HRESULT STDMETHODCALLTYPE get_IsolationLevel(IsolationLevelEnum*) override { return unexpected("get_IsolationLevel"); }
  HRESULT STDMETHODCALLTYPE put_IsolationLevel(IsolationLevelEnum) override { return unexpected("put_IsolationLevel"); }
  HRESULT STDMETHODCALLTYPE get_Attributes(long*) override { return unexpected("get_Attributes"); }
  HRESULT STDMETHODCALLTYPE put_Attributes(long) override { return unexpected("put_Attributes"); }
  HRESULT STDMETHODCALLTYPE get_CursorLocation(CursorLocationEnum*) override { return unexpected("get_CursorLocation"); }
  HRESULT STDMETHODCALLTYPE put_CursorLocation(CursorLocationEnum) override { return unexpected("put_CursorLocation"); }
  HRESULT STDMETHODCALLTYPE get_Mode(ConnectModeEnum*) override { return unexpected("get_Mode"); }
  HRESULT STDMETHODCALLTYPE put_Mode(ConnectModeEnum) override { return unexpected("put_Mode"); }
  HRESULT STDMETHODCALLTYPE get_Provider(BSTR*) override { return unexpected("get_Provider"); }
  HRESULT STDMETHODCALLTYPE put_Provider(BSTR) override { return unexpected("put_Provider"); }
  HRESULT STDMETHODCALLTYPE get_State(LONG*) override { return unexpected("get_State"); }
  HRESULT STDMETHODCALLTYPE OpenSchema(SchemaEnum, VARIANT, VARIANT, _ADORecordset**) override {
    return unexpected("OpenSchema");
  }
  HRESULT STDMETHODCALLTYPE Cancel() override { return unexpected("Cancel"); }

 private:
  std::wstring connectionString_;
  bool open_ = false;
  std::vector<Failure> failures_;
};

}  // namespace ado_standin
