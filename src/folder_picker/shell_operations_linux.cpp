#include "folder_picker/shell_operations.h"
// Placeholder until the Linux folder dialog lands.
