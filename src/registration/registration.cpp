#include "registration/registration.h"

namespace lorvanta {

// Placeholder until the registration lands.
void runRegistration(MainWindowView&, DatabaseAccess&, std::shared_ptr<Connection>&,
                     const std::u16string&) {}

}  // namespace lorvanta
