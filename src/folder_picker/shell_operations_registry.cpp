/*
 * Hands out the installed replacement, which is not owned here, or the platform's shell while none
 * is set.
 */
#include "folder_picker/shell_operations.h"

namespace lorvanta {

namespace {
ShellOperations* installedReplacement = nullptr;
}

ShellOperations& shellOperations() {
  return installedReplacement != nullptr ? *installedReplacement : platformShellOperations();
}

void setShellOperations(ShellOperations* replacement) { installedReplacement = replacement; }

}  // namespace lorvanta
