#include "registration/settings.h"

namespace lorvanta {

std::u16string dbPassword() { return std::u16string(kDefaultDbPassword); }

}  // namespace lorvanta
