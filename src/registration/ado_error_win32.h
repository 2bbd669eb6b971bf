// The description of a failed ADO call, as the error reaches a caller.
#pragma once

#include <windows.h>

#include <string>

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

}  // namespace lorvanta
