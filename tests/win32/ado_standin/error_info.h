// How a failure reaches the program, as ADO reports it: always through the
// thread's error object (SetErrorInfo), which the program reads first; a
// failure of the provider also through the connection's Errors collection
// (connection.h), ADO's own refusals never.
#pragma once

#include <windows.h>

#include <string>

#include "standin_control.h"

namespace ado_standin {

// The thread's error object with this source and description, unless the
// test asked for failures through Errors alone.
void raiseErrorInfo(const IID& interfaceId, const wchar_t* source, const std::wstring& description);

// ADO's own description of its failure codes (adErrItemNotFound, ...).
std::wstring adoDescription(HRESULT number);

inline constexpr wchar_t kJetSource[] = L"Microsoft JET Database Engine";
inline constexpr wchar_t kRecordsetSource[] = L"ADODB.Recordset";

// ADO's adErrItemNotFound, adErrObjectOpen, adErrObjectClosed,
// adErrInvalidConnection and adErrNoCurrentRecord; OLE DB's
// DB_E_INTEGRITYVIOLATION, with which Jet refuses a duplicate key.
inline constexpr HRESULT kItemNotFound = static_cast<HRESULT>(0x800A0CC1);
inline constexpr HRESULT kObjectOpen = static_cast<HRESULT>(0x800A0E79);
inline constexpr HRESULT kObjectClosed = static_cast<HRESULT>(0x800A0E78);
inline constexpr HRESULT kInvalidConnection = static_cast<HRESULT>(0x800A0E7D);
inline constexpr HRESULT kNoCurrentRecord = static_cast<HRESULT>(0x800A0BCD);
inline constexpr HRESULT kIntegrityViolation = static_cast<HRESULT>(0x80040E2F);

}  // namespace ado_standin
