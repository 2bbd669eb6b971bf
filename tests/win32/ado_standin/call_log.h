// The stand-in's record of the calls it receives: one UTF-8 line per call,
// appended to the file the test names, so that the test reads it while the
// program still runs. Also the names of the objects, by which the lines and
// a VARIANT holding one of them refer to it.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

namespace ado_standin {

void logLine(const std::string& line);

// "Connection#1", "Connection#2", "Errors#1": numbered per kind, in the order made.
std::string nextName(const char* kind);
void nameObject(const IUnknown* object, const std::string& name);

std::string utf8(const std::wstring& text);
// A BSTR as "null" or in double quotes.
std::string textOf(BSTR text);
// The VARIANT's type and value: VT_BSTR "06", VT_I4 0, VT_ERROR 0x80020004,
// VT_DISPATCH Connection#1 (or foreign, or null).
std::string textOf(const VARIANT& value);
std::string textOf(REFIID iid);
std::string hresultText(HRESULT hr);

}  // namespace ado_standin
