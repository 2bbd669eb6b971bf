#include "connection.h"

#include "control.h"

namespace ado_standin {

namespace {

std::vector<StandinConnection*>& connections() {
  static std::vector<StandinConnection*> made;
  return made;
}

// ADO's adErrObjectOpen and adErrObjectClosed.
constexpr HRESULT kObjectOpen = static_cast<HRESULT>(0x800A0E79);
constexpr HRESULT kObjectClosed = static_cast<HRESULT>(0x800A0E78);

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

HRESULT StandinConnection::fail(HRESULT number) {
  failures_ = {Failure{number, failureDescription()}};
  return number;
}

HRESULT StandinConnection::put_ConnectionString(BSTR connectionString) {
  logLine(call("put_ConnectionString") + " " + textOf(connectionString));
  return open_ ? kObjectOpen : S_OK;
}

HRESULT StandinConnection::Close() {
  logLine(call("Close"));
  if (!open_) return kObjectClosed;
  open_ = false;
  return S_OK;
}

HRESULT StandinConnection::Open(BSTR connectionString, BSTR userId, BSTR password, long options) {
  std::string line = call("Open") + " " + textOf(connectionString) + " " + textOf(userId) + " " +
                     textOf(password) + " " + std::to_string(options);
  failures_.clear();
  if (open_) {
    logLine(line + " -> " + hresultText(kObjectOpen));
    return kObjectOpen;
  }
  if (requestedAnswer() == Answer::kConnectionOpenFails) {
    logLine(line + " -> " + hresultText(E_FAIL));
    return fail(E_FAIL);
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
