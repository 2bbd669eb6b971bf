#include "connection.h"

#include "control.h"
#include "error_info.h"

namespace ado_standin {

namespace {

std::vector<StandinConnection*>& connections() {
  static std::vector<StandinConnection*> made;
  return made;
}

// ADO's own refusal: the thread's error object only.
HRESULT refused(HRESULT number) {
  raiseErrorInfo(IID_IADOConnection, L"ADODB.Connection", adoDescription(number));
  return number;
}

}  // namespace

StandinConnection::StandinConnection()
    : CountedObject("Connection", {&IID__ADO, &IID_IADOConnection15, &IID_IADOConnection}) {
  connections().push_back(this);
}

StandinConnection* StandinConnection::find(const IDispatch* object) {
  for (StandinConnection* connection : connections())
    if (static_cast<const IDispatch*>(connection) == object) return connection;
  return nullptr;
}

HRESULT StandinConnection::fail(HRESULT number, const IID& interfaceId, std::wstring description) {
  raiseErrorInfo(interfaceId, kJetSource, description);
  failures_ = {Failure{number, std::move(description)}};
  return number;
}

HRESULT StandinConnection::put_ConnectionString(BSTR connectionString) {
  logLine(call("put_ConnectionString") + " " + textOf(connectionString));
  return open_ ? refused(kObjectOpen) : S_OK;
}

HRESULT StandinConnection::Close() {
  logLine(call("Close"));
  if (!open_) return refused(kObjectClosed);
  open_ = false;
  return S_OK;
}

HRESULT StandinConnection::Open(BSTR connectionString, BSTR userId, BSTR password, long options) {
  std::string line = call("Open") + " " + textOf(connectionString) + " " + textOf(userId) + " " +
                     textOf(password) + " " + std::to_string(options);
  failures_.clear();
  if (open_) {
    logLine(line + " -> " + hresultText(kObjectOpen));
    return refused(kObjectOpen);
  }
  if (requestedAnswer() == Answer::kConnectionOpenFails) {
    logLine(line + " -> " + hresultText(E_FAIL));
    return fail(E_FAIL, IID_IADOConnection);
  }
  logLine(line);
  open_ = true;
  return S_OK;
}

HRESULT StandinConnection::get_Errors(ADOErrors** errors) {
  if (!errors) {
    logLine(call("get_Errors") + " -> E_POINTER");
    return E_POINTER;
  }
  auto* collection = new StandinErrors(failures_);
  logLine(call("get_Errors") + " -> " + collection->name());
  return collection->QueryInterface(IID_IADOErrors, reinterpret_cast<void**>(errors));
}

}  // namespace ado_standin
