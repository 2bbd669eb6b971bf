#include "errors.h"

#include <utility>

namespace ado_standin {

namespace {

// ADO's adErrItemNotFound.
constexpr HRESULT kItemNotFound = static_cast<HRESULT>(0x800A0CC1);

}  // namespace

StandinError::StandinError(Failure failure)
    : CountedObject("Error", {&IID_IADOError}), failure_(std::move(failure)) {}

HRESULT StandinError::get_Number(long* number) {
  logLine(call("get_Number") + " -> " + hresultText(failure_.number));
  if (!number) return E_POINTER;
  *number = failure_.number;
  return S_OK;
}

HRESULT StandinError::get_Source(BSTR* source) {
  logLine(call("get_Source"));
  if (!source) return E_POINTER;
  *source = SysAllocString(L"ADO stand-in");
  return S_OK;
}

HRESULT StandinError::get_Description(BSTR* description) {
  logLine(call("get_Description") + " -> \"" + utf8(failure_.description) + "\"");
  if (!description) return E_POINTER;
  *description = SysAllocStringLen(failure_.description.data(),
                                   static_cast<UINT>(failure_.description.size()));
  return S_OK;
}

StandinErrors::StandinErrors(std::vector<Failure> failures)
    : CountedObject("Errors", {&IID_IADOCollection, &IID_IADOErrors}),
      failures_(std::move(failures)) {}

HRESULT StandinErrors::get_Count(long* count) {
  logLine(call("get_Count") + " -> " + std::to_string(failures_.size()));
  if (!count) return E_POINTER;
  *count = static_cast<long>(failures_.size());
  return S_OK;
}

HRESULT StandinErrors::get_Item(VARIANT index, ADOError** error) {
  std::string line = call("get_Item") + " " + textOf(index);
  if (!error) {
    logLine(line + " -> E_POINTER");
    return E_POINTER;
  }
  *error = nullptr;
  VARIANT position;
  VariantInit(&position);
  if (FAILED(VariantChangeType(&position, &index, 0, VT_I4)) || position.lVal < 0 ||
      static_cast<size_t>(position.lVal) >= failures_.size()) {
    logLine(line + " -> " + hresultText(kItemNotFound));
    return kItemNotFound;
  }
  auto* item = new StandinError(failures_[position.lVal]);
  logLine(line + " -> " + item->name());
  return item->QueryInterface(IID_IADOError, reinterpret_cast<void**>(error));
}

}  // namespace ado_standin
