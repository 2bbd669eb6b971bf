#include "database_access/ado_error_win32.h"

#include <oleauto.h>

#include "database_access/ado_interfaces_win32.h"

#include <cstdio>
#include <optional>

#include "database_access/com_ref_win32.h"
#include "database_access/connection_string.h"
#include "database_access/database_access.h"

namespace lorvanta {

namespace {

// Trailing blanks and line breaks would leave the message with an empty last line.
std::u16string trimmed(std::u16string text) {
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\r' || text.back() == u'\n' ||
                           text.back() == u'\t' || text.back() == u'\0'))
    text.pop_back();
  return text;
}

std::u16string fromErrorObject() {
  ComRef<IErrorInfo> info;
  if (GetErrorInfo(0, info.put()) != S_OK || !info) return {};
  Bstr description;
  if (FAILED(info->GetDescription(description.put()))) return {};
  return trimmed(description.text());
}

std::u16string fromErrorsCollection(ado::Connection* connection) {
  if (!connection) return {};
  ComRef<ado::Errors> errors;
  if (FAILED(connection->get_Errors(errors.put())) || !errors) return {};
  long count = 0;
  if (FAILED(errors->get_Count(&count))) return {};
  for (long i = 0; i < count; ++i) {
    ComRef<ado::Error> error;
    if (FAILED(errors->get_Item(Variant::integer(i).get(), error.put())) || !error) continue;
    Bstr description;
    if (FAILED(error->get_Description(description.put()))) continue;
    std::u16string text = trimmed(description.text());
    if (!text.empty()) return text;
  }
  return {};
}

std::u16string fromFailureCode(HRESULT hr) {
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::u16string text;
  if (length > 0 && message) text = trimmed(std::u16string(message, message + length));
  if (message) LocalFree(message);

  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  const std::u16string codeText(code, code + std::char_traits<char>::length(code));
  if (text.empty()) return u"The database operation failed (" + codeText + u").";
  return text + u" (" + codeText + u")";
}

// What the lookup of a provider by name fails with: no such name, no such
// class, and ADO's adErrProviderNotFound.
constexpr HRESULT kAdErrProviderNotFound = static_cast<HRESULT>(0x800A0E7A);

// OLE DB's keywords are ASCII names; a plain loop, as Windows XP has no
// CompareStringOrdinal.
bool sameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The last Provider keyword's value, as OLE DB takes it; none when absent or
// when the string does not parse.
std::optional<std::u16string> providerOf(const std::u16string& connectionString) {
  std::optional<std::u16string> provider;
  try {
    for (const auto& [keyword, value] : parseConnectionString(connectionString))
      if (sameIgnoringCase(keyword, u"Provider")) provider = value;
  } catch (const DatabaseError&) {
    return std::nullopt;
  }
  return provider;
}

bool providerNotFound(HRESULT hr, const std::u16string& connectionString) {
  if (hr == REGDB_E_CLASSNOTREG || hr == CO_E_CLASSSTRING || hr == kAdErrProviderNotFound)
    return true;
  const std::optional<std::u16string> provider = providerOf(connectionString);
  if (!provider || provider->empty()) return false;
  const std::wstring name(provider->begin(), provider->end());
  CLSID ignored;
  return FAILED(CLSIDFromProgID(name.c_str(), &ignored));
}

}  // namespace

void forgetErrorInfo() { SetErrorInfo(0, nullptr); }

std::u16string describeFailure(HRESULT hr, ado::Connection* connection) {
  std::u16string text = fromErrorObject();
  if (text.empty()) text = fromErrorsCollection(connection);
  if (text.empty()) text = fromFailureCode(hr);
  return text;
}

std::u16string describeOpenFailure(HRESULT hr, ado::Connection* connection,
                                   const std::u16string& connectionString) {
  std::u16string text = fromErrorObject();
  if (text.empty()) text = fromErrorsCollection(connection);
  if (text.empty() && providerNotFound(hr, connectionString)) text = kProviderNotFound;
  if (text.empty()) text = fromFailureCode(hr);
  return text;
}

void throwIfFailed(HRESULT hr, ado::Connection* connection) {
  if (FAILED(hr)) throw DatabaseError(describeFailure(hr, connection));
}

}  // namespace lorvanta
