// The one definition of the identifiers adoid.h declares.
#include <initguid.h>

#include "published_ado.h"
