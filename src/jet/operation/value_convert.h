// Text assigned to a column, converted the way Jet converts a text value:
// numbers (blanks around them ignored, integers rounded half to even), dates
// and times (ISO or month/day/year, as in the US locale), Yes/No words, GUIDs.
#pragma once

#include <optional>
#include <string>

#include "jet/base/value.h"
#include "jet/operation/expression.h"
#include "jet/structure/table_def.h"

namespace lorvanta::jet {

// Throws JetError(Unsupported) naming the column when the text cannot be
// converted or the column's type takes no text.
Value convertText(const Column& column, std::u16string_view text);

// An expression's result stored in the column (a default), converted as
// Jet converts it; throws JetError(Unsupported) naming the column.
Value convertExpressionValue(const Column& column, const ExprValue& value);

// A stored value as expressions see it (a rule's field).
ExprValue expressionValueOf(const Column& column, const Value& value);

// The OLE date (days since 1899-12-30) of a civil date and time.
double oleDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// A date and/or time as Jet reads one from text (ISO, m/d/yyyy, h:mm[:ss]
// [AM|PM]; #...# around it allowed); nothing when it is none.
std::optional<double> parseDateText(std::u16string_view text);

// Now, in local time, as an OLE date.
double oleDateNow();

}  // namespace lorvanta::jet
