// The validation rules Jet checks when a row is saved: each field's
// ValidationRule on its value, then the table's on the whole row.
#pragma once

#include "jet/base/value.h"
#include "jet/operation/table.h"
#include "jet/structure/row.h"

namespace lorvanta::jet {

// Throws JetError(Unsupported): with the rule's ValidationText (or Jet's own
// message naming the rule and the field) when the row breaks a rule; naming
// the field and the rule when a rule cannot be evaluated.
void checkValidationRules(const Table& table, const Row& row, double now);

}  // namespace lorvanta::jet
