#include "recordset.h"

#include "control.h"

namespace ado_standin {

namespace {

// ADO's adErrObjectOpen, adErrObjectClosed, adErrInvalidConnection and adErrNoCurrentRecord.
constexpr HRESULT kObjectOpen = static_cast<HRESULT>(0x800A0E79);
constexpr HRESULT kObjectClosed = static_cast<HRESULT>(0x800A0E78);
constexpr HRESULT kInvalidConnection = static_cast<HRESULT>(0x800A0E7D);
constexpr HRESULT kNoCurrentRecord = static_cast<HRESULT>(0x800A0BCD);

}  // namespace

StandinRecordset::StandinRecordset()
    : CountedObject("Recordset", {&IID__ADO, &IID_IADORecordset15, &IID_IADORecordset20,
                                  &IID_IADORecordset21, &IID_IADORecordset}) {}

HRESULT StandinRecordset::failed(const std::string& line, HRESULT number) {
  logLine(line + " -> " + hresultText(number));
  return connection_ ? connection_->fail(number) : number;
}

HRESULT StandinRecordset::Open(VARIANT source, VARIANT activeConnection, CursorTypeEnum cursorType,
                               LockTypeEnum lockType, LONG options) {
  const std::string line = call("Open") + " " + textOf(source) + " " + textOf(activeConnection) +
                           " " + std::to_string(cursorType) + " " + std::to_string(lockType) + " " +
                           std::to_string(options);
  if (open_) return failed(line, kObjectOpen);
  StandinConnection* connection = activeConnection.vt == VT_DISPATCH
                                      ? StandinConnection::find(activeConnection.pdispVal)
                                      : nullptr;
  if (!connection || !connection->isOpen()) return failed(line, kInvalidConnection);
  connection_ = connection;
  if (requestedAnswer() == Answer::kRecordsetOpenFails) return failed(line, E_FAIL);
  logLine(line);
  open_ = true;
  return S_OK;
}

HRESULT StandinRecordset::get_EOF(VARIANT_BOOL* atEnd) {
  if (!open_) return failed(call("get_EOF"), kObjectClosed);
  if (!atEnd) return failed(call("get_EOF"), E_POINTER);
  const bool missing = requestedAnswer() != Answer::kRowThere;
  logLine(call("get_EOF") + (missing ? " -> true" : " -> false"));
  *atEnd = missing ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT StandinRecordset::AddNew(VARIANT fieldList, VARIANT values) {
  const std::string line = call("AddNew") + " " + textOf(fieldList) + " " + textOf(values);
  if (!open_) return failed(line, kObjectClosed);
  logLine(line);
  adding_ = true;
  return S_OK;
}

HRESULT StandinRecordset::put_Collect(VARIANT index, VARIANT value) {
  const std::string line = call("put_Collect") + " " + textOf(index) + " " + textOf(value);
  if (!open_) return failed(line, kObjectClosed);
  // A field of no row: the query found none and no AddNew came first.
  if (!adding_ && requestedAnswer() != Answer::kRowThere) return failed(line, kNoCurrentRecord);
  logLine(line);
  return S_OK;
}

HRESULT StandinRecordset::Update(VARIANT fields, VARIANT values) {
  const std::string line = call("Update") + " " + textOf(fields) + " " + textOf(values);
  if (!open_) return failed(line, kObjectClosed);
  if (requestedAnswer() == Answer::kUpdateFails) return failed(line, E_FAIL);
  logLine(line);
  adding_ = false;
  return S_OK;
}

HRESULT StandinRecordset::Close() {
  if (!open_) return failed(call("Close"), kObjectClosed);
  logLine(call("Close"));
  open_ = false;
  adding_ = false;
  return S_OK;
}

}  // namespace ado_standin
