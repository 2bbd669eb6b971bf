#include "recordset.h"

#include <vector>

#include "control.h"
#include "error_info.h"

namespace ado_standin {

namespace {

// ADO matches field names without regard to letter case (ASCII names here).
bool sameName(const wchar_t* a, const wchar_t* b) {
  return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, a, -1, b, -1) == CSTR_EQUAL;
}

// tblTabel's columns as the test has the table.
std::vector<const wchar_t*> columns() {
  if (requestedAnswer() == Answer::kSingkatMissing) return {L"KdTab", L"KdRec", L"Uraian"};
  return {L"KdTab", L"KdRec", L"Uraian", L"Singkat"};
}

}  // namespace

StandinRecordset::StandinRecordset() : CountedObject("Recordset", {&IID_IADORecordset15}) {}

HRESULT StandinRecordset::failed(const std::string& line, HRESULT number, const wchar_t* description) {
  if (!connection_) return refused(line, number);
  logLine(line + " -> " + hresultText(number));
  return description ? connection_->fail(number, IID_IADORecordset15, description)
                     : connection_->fail(number, IID_IADORecordset15);
}

HRESULT StandinRecordset::refused(const std::string& line, HRESULT number) {
  logLine(line + " -> " + hresultText(number));
  raiseErrorInfo(IID_IADORecordset15, kRecordsetSource, adoDescription(number));
  return number;
}

bool StandinRecordset::hasColumn(const VARIANT& index) const {
  const std::vector<const wchar_t*> known = columns();
  if (index.vt == VT_BSTR) {
    for (const wchar_t* column : known)
      if (index.bstrVal && sameName(index.bstrVal, column)) return true;
    return false;
  }
  VARIANT ordinal;
  VariantInit(&ordinal);
  if (FAILED(VariantChangeType(&ordinal, const_cast<VARIANT*>(&index), 0, VT_I4))) return false;
  return ordinal.lVal >= 0 && static_cast<size_t>(ordinal.lVal) < known.size();
}

HRESULT StandinRecordset::Open(VARIANT source, VARIANT activeConnection, CursorTypeEnum cursorType,
                               LockTypeEnum lockType, LONG options) {
  const std::string line = call("Open") + " " + textOf(source) + " " + textOf(activeConnection) +
                           " " + std::to_string(cursorType) + " " + std::to_string(lockType) + " " +
                           std::to_string(options);
  if (open_) return refused(line, kObjectOpen);
  StandinConnection* connection = activeConnection.vt == VT_DISPATCH
                                      ? StandinConnection::find(activeConnection.pdispVal)
                                      : nullptr;
  if (!connection || !connection->isOpen()) return refused(line, kInvalidConnection);
  connection_ = connection;
  if (requestedAnswer() == Answer::kRecordsetOpenFails) return failed(line, E_FAIL);
  logLine(line);
  open_ = true;
  return S_OK;
}

HRESULT StandinRecordset::get_EOF(VARIANT_BOOL* atEnd) {
  if (!open_) return refused(call("get_EOF"), kObjectClosed);
  if (!atEnd) return refused(call("get_EOF"), E_POINTER);
  const bool missing = requestedAnswer() != Answer::kRowThere;
  logLine(call("get_EOF") + (missing ? " -> true" : " -> false"));
  *atEnd = missing ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT StandinRecordset::AddNew(VARIANT fieldList, VARIANT values) {
  const std::string line = call("AddNew") + " " + textOf(fieldList) + " " + textOf(values);
  if (!open_) return refused(line, kObjectClosed);
  logLine(line);
  adding_ = true;
  return S_OK;
}

HRESULT StandinRecordset::put_Collect(VARIANT index, VARIANT value) {
  const std::string line = call("put_Collect") + " " + textOf(index) + " " + textOf(value);
  if (!open_) return refused(line, kObjectClosed);
  if (!hasColumn(index)) return refused(line, kItemNotFound);
  // A field of no row: the query found none and no AddNew came first.
  if (!adding_ && requestedAnswer() != Answer::kRowThere) return refused(line, kNoCurrentRecord);
  logLine(line);
  return S_OK;
}

HRESULT StandinRecordset::Update(VARIANT fields, VARIANT values) {
  const std::string line = call("Update") + " " + textOf(fields) + " " + textOf(values);
  if (!open_) return refused(line, kObjectClosed);
  if (requestedAnswer() == Answer::kUpdateFails) return failed(line, E_FAIL);
  if (requestedAnswer() == Answer::kDuplicateKey)
    return failed(line, kIntegrityViolation, kDuplicateKeyDescription);
  logLine(line);
  adding_ = false;
  return S_OK;
}

HRESULT StandinRecordset::Close() {
  if (!open_) return refused(call("Close"), kObjectClosed);
  logLine(call("Close"));
  open_ = false;
  adding_ = false;
  return S_OK;
}

}  // namespace ado_standin
