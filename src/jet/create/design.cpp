/*
 * Makes the Values a row source hands over, each tagged with a type and filled in one matching
 * field.
 */
#include "jet/create/design.h"

namespace lorvanta::jet::create {

Value textValue(std::u16string text) {
  Value v;
  v.type = format::kTypeText;
  v.null = false;
  v.text = std::move(text);
  return v;
}

// Tagged Long whatever the column's type; a Currency amount of 1.5 is passed as 15000.
Value integerValue(std::int64_t number) {
  Value v;
  v.type = format::kTypeLong;
  v.null = false;
  v.integer = number;
  return v;
}

Value realValue(double number) {
  Value v;
  v.type = format::kTypeDouble;
  v.null = false;
  v.real = number;
  return v;
}

Value nullValue() { return Value{}; }

}  // namespace lorvanta::jet::create
