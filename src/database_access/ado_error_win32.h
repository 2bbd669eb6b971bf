// The description of a failed ADO call, as the error reaches a caller.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace lorvanta {

namespace ado {
struct Connection;
}

// Clears a description left over from an earlier call, so that only the
// failing call's own can be shown.
void forgetErrorInfo();

// The description ADO or the provider gave (the thread's error object, else
// the connection's Errors collection, when there is a connection); without
// one, a short text built from the failure code, so it is never empty.
std::u16string describeFailure(HRESULT hr, ado::Connection* connection);

// Throws DatabaseError with that description when hr is a failure.
void throwIfFailed(HRESULT hr, ado::Connection* connection);

// ADO's description of a provider it cannot look up.
inline constexpr std::u16string_view kProviderNotFound =
    u"Provider cannot be found. It may not be properly installed.";

// As describeFailure, for a failed Open. Where neither ADO nor the provider
// gave a description and the provider could not be looked up (the failure
// code says so, or the connection string's provider is not registered), the
// description is kProviderNotFound: some ADOs fail there with a bare code.
std::u16string describeOpenFailure(HRESULT hr, ado::Connection* connection,
                                   const std::u16string& connectionString);

}  // namespace lorvanta
