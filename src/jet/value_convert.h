// Text assigned to a column, converted the way Jet converts a text value:
// numbers (blanks around them ignored, integers rounded half to even), dates
// and times (ISO or month/day/year, as in the US locale), Yes/No words, GUIDs.
#pragma once

#include <string>

#include "jet/table_def.h"
#include "jet/value.h"

namespace lorvanta::jet {

// Throws JetError(Unsupported) naming the column when the text cannot be
// converted or the column's type takes no text.
Value convertText(const Column& column, std::u16string_view text);

// The OLE date (days since 1899-12-30) of a civil date and time.
double oleDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// Now, in local time, as an OLE date.
double oleDateNow();

}  // namespace lorvanta::jet
