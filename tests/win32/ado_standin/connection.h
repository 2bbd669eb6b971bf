// The ADO Connection class: logs its connection string and Open, opens as
// Jet would (or fails, when the test asks), and keeps the failures of its own
// and its record sets' calls for its Errors collection.
#pragma once

#include <vector>

#include "control.h"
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
  // A failure of the provider in a call of this connection or of a record
  // set over it: its Errors collection then holds the one Error, and the
  // thread's error object the same description (the test's, by default).
  HRESULT fail(HRESULT number, const IID& interfaceId, std::wstring description = failureDescription());

  STANDIN_UNEXPECTED(get_Properties, ADOProperties**)
  STANDIN_UNEXPECTED(get_ConnectionString, BSTR*)
  HRESULT STDMETHODCALLTYPE put_ConnectionString(BSTR connectionString) override;
  STANDIN_UNEXPECTED(get_CommandTimeout, LONG*)
  STANDIN_UNEXPECTED(put_CommandTimeout, LONG)
  STANDIN_UNEXPECTED(get_ConnectionTimeout, LONG*)
  STANDIN_UNEXPECTED(put_ConnectionTimeout, LONG)
  STANDIN_UNEXPECTED(get_Version, BSTR*)
  HRESULT STDMETHODCALLTYPE Close() override;
  STANDIN_UNEXPECTED(Execute, BSTR, VARIANT*, long, _ADORecordset**)
  STANDIN_UNEXPECTED(BeginTrans, long*)
  STANDIN_UNEXPECTED(CommitTrans)
  STANDIN_UNEXPECTED(RollbackTrans)
  HRESULT STDMETHODCALLTYPE Open(BSTR connectionString, BSTR userId, BSTR password,
                                 long options) override;
  HRESULT STDMETHODCALLTYPE get_Errors(ADOErrors** errors) override;
  STANDIN_UNEXPECTED(get_DefaultDatabase, BSTR*)
  STANDIN_UNEXPECTED(put_DefaultDatabase, BSTR)
  STANDIN_UNEXPECTED(get_IsolationLevel, IsolationLevelEnum*)
  STANDIN_UNEXPECTED(put_IsolationLevel, IsolationLevelEnum)
  STANDIN_UNEXPECTED(get_Attributes, long*)
  STANDIN_UNEXPECTED(put_Attributes, long)
  STANDIN_UNEXPECTED(get_CursorLocation, CursorLocationEnum*)
  STANDIN_UNEXPECTED(put_CursorLocation, CursorLocationEnum)
  STANDIN_UNEXPECTED(get_Mode, ConnectModeEnum*)
  STANDIN_UNEXPECTED(put_Mode, ConnectModeEnum)
  STANDIN_UNEXPECTED(get_Provider, BSTR*)
  STANDIN_UNEXPECTED(put_Provider, BSTR)
  STANDIN_UNEXPECTED(get_State, LONG*)
  STANDIN_UNEXPECTED(OpenSchema, SchemaEnum, VARIANT, VARIANT, _ADORecordset**)
  STANDIN_UNEXPECTED(Cancel)

 private:
  bool open_ = false;
  std::vector<Failure> failures_;
};

}  // namespace ado_standin
