// mdlGetDir's module state, readable for tests.
#pragma once

#include <string>

namespace lorvanta {

// sStartFolder: the latest start folder plus one NUL; empty before the first call.
const std::u16string& storedStartFolder();

}  // namespace lorvanta
