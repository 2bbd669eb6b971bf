#include "error_info.h"

#include <oleauto.h>

#include "control.h"

namespace ado_standin {

void raiseErrorInfo(const IID& interfaceId, const wchar_t* source, const std::wstring& description) {
  if (!errorObjectWanted()) return;
  ICreateErrorInfo* made = nullptr;
  if (FAILED(CreateErrorInfo(&made))) return;
  made->SetGUID(interfaceId);
  made->SetSource(const_cast<LPOLESTR>(source));
  made->SetDescription(const_cast<LPOLESTR>(description.c_str()));
  IErrorInfo* info = nullptr;
  if (SUCCEEDED(made->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
    SetErrorInfo(0, info);
    info->Release();
  }
  made->Release();
}

std::wstring adoDescription(HRESULT number) {
  switch (number) {
    case kItemNotFound:
      return L"Item cannot be found in the collection corresponding to the requested name or ordinal.";
    case kObjectOpen:
      return L"Operation is not allowed when the object is open.";
    case kObjectClosed:
      return L"Operation is not allowed when the object is closed.";
    case kInvalidConnection:
      return L"The connection cannot be used to perform this operation. It is either closed or invalid in "
             L"this context.";
    case kNoCurrentRecord:
      return L"Either BOF or EOF is True, or the current record has been deleted. Requested operation "
             L"requires a current record.";
    default:
      return L"Unspecified error";
  }
}

}  // namespace ado_standin
