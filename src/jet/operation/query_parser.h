// The one query form the engine answers:
//   SELECT * FROM table [WHERE column = 'text' [AND column = 'text']...]
// Keywords in any case, '' inside a literal, names bare or in [brackets].
#pragma once

#include <string>
#include <vector>

namespace lorvanta::jet {

struct Condition {
  std::u16string column;
  std::u16string value;
};

struct SelectQuery {
  std::u16string table;
  std::vector<Condition> conditions;  // all must hold
};

// Throws JetError(Query) describing the first thing that is not this form.
SelectQuery parseQuery(std::u16string_view text);

}  // namespace lorvanta::jet
