// The property blob (MSysObjects.LvProp): column rules the insert must honour.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lorvanta::jet {

// One property of an object or a column: read from a blob, or written into a new one.
struct Property {
  std::u16string name;
  std::uint8_t type = 0;  // column type code of the value
  std::vector<std::uint8_t> value;
};

struct ObjectProperties {
  std::u16string objectName;  // column name; empty for the table itself
  std::vector<Property> properties;
  const Property* find(std::u16string_view name) const;  // case-insensitive
};

struct ColumnRules {
  std::optional<std::u16string> defaultValue;    // the expression text, as stored
  bool required = false;
  bool allowZeroLength = true;                   // Jet's default when the property is absent
  std::optional<std::u16string> validationRule;
  std::optional<std::u16string> validationText;  // shown when the rule fails
};

struct PropertyBlob {
  std::vector<ObjectProperties> objects;
  const ObjectProperties* forColumn(std::u16string_view column) const;
  ColumnRules rulesFor(std::u16string_view column) const;
  ColumnRules tableRules() const;  // the table's own ValidationRule and ValidationText
};

// Parses the blob; `page` is only for error reports. An empty blob has no properties.
PropertyBlob parsePropertyBlob(std::span<const std::uint8_t> blob, std::uint32_t page);

// A text or memo property value (plain UCS-2).
std::u16string propertyText(const Property& p);
bool propertyBool(const Property& p);

}  // namespace lorvanta::jet
