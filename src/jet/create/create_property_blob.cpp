/*
 * Serializes column and table properties into the MR2 blob: a signature, one chunk listing the
 * property names, then one chunk per group. columnPropertyBlob turns a layout into groups and
 * propertyBlob encodes them, with properties referring to names by index. Numbers are written low
 * byte first, and the length fields of chunks, groups and properties count their own heads.
 */
#include "jet/create/create_property_blob.h"

#include "jet/base/bytes.h"

namespace lorvanta::jet::create {

namespace {

constexpr std::uint16_t kNamesChunk = 0x0080;
constexpr std::uint16_t kObjectChunk = 0x0000;
constexpr std::uint16_t kColumnChunk = 0x0001;
constexpr std::uint8_t kMadeAsDdl = 1;

void appendU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void appendU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void appendName(std::vector<std::uint8_t>& out, const std::u16string& s) {
  // The length is in bytes, not characters: "Id" is stored as 4.
  appendU16(out, static_cast<std::uint16_t>(s.size() * 2));
  for (char16_t c : s) appendU16(out, c);
}

// A chunk's u32 length (which counts its own 6-byte head) is known once its body is.
void appendChunk(std::vector<std::uint8_t>& out, std::uint16_t type,
                 const std::vector<std::uint8_t>& body) {
  // A body of 10 bytes gives a length of 16.
  appendU32(out, static_cast<std::uint32_t>(body.size() + 6));
  appendU16(out, type);
  out.insert(out.end(), body.begin(), body.end());
}

std::vector<std::uint8_t> ucs2(const std::u16string& s) {
  std::vector<std::uint8_t> out;
  for (char16_t c : s) appendU16(out, c);
  return out;
}

}  // namespace

std::vector<std::uint8_t> propertyBlob(const std::vector<PropertyGroup>& groups) {
  std::vector<std::u16string> names;
  // Returns the name's position, adding it on first use, so a name shared by many columns is
  // stored once.
  auto nameIndex = [&](const std::u16string& n) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == n) return static_cast<std::uint16_t>(i);
    }
    names.push_back(n);
    return static_cast<std::uint16_t>(names.size() - 1);
  };
  // Bodies are encoded before any output, because the names chunk precedes them and is complete
  // only when every property has been seen.
  std::vector<std::vector<std::uint8_t>> bodies;
  for (const PropertyGroup& g : groups) {
    std::vector<std::uint8_t> body;
    // Counts this 4-byte length, the 2-byte name length and the name: column "Id" gives 6 + 4 =
    // 10.
    appendU32(body, static_cast<std::uint32_t>(6 + g.column.size() * 2));
    appendName(body, g.column);
    for (const Property& p : g.properties) {
      // The 8 covers this length, the flag, the type, the name index and the value length; a
      // one-byte Boolean gives 9.
      appendU16(body, static_cast<std::uint16_t>(8 + p.value.size()));
      body.push_back(kMadeAsDdl);
      body.push_back(p.type);
      appendU16(body, nameIndex(p.name));
      appendU16(body, static_cast<std::uint16_t>(p.value.size()));
      body.insert(body.end(), p.value.begin(), p.value.end());
    }
    bodies.push_back(std::move(body));
  }
  std::vector<std::uint8_t> out = {'M', 'R', '2', 0};
  std::vector<std::uint8_t> nameList;
  for (const auto& n : names) appendName(nameList, n);
  appendChunk(out, kNamesChunk, nameList);
  for (std::size_t i = 0; i < groups.size(); ++i) {
    // An empty column name marks the group of the table itself.
    appendChunk(out, groups[i].column.empty() ? kObjectChunk : kColumnChunk, bodies[i]);
  }
  return out;
}

std::vector<std::uint8_t> columnPropertyBlob(const TableLayout& layout) {
  std::vector<PropertyGroup> groups;
  PropertyGroup table;  // the table itself
  if (!layout.validationRule.empty()) {
    table.properties.push_back({u"ValidationRule", format::kTypeMemo, ucs2(layout.validationRule)});
    // The text is stored only along with a rule; on its own it is dropped. Columns follow the same
    // rule below.
    if (!layout.validationText.empty()) {
      table.properties.push_back({u"ValidationText", format::kTypeMemo, ucs2(layout.validationText)});
    }
  }
  // Added even when it has no properties, so the table's group is always first.
  groups.push_back(std::move(table));
  for (const ColumnLayout& c : layout.columns) {
    PropertyGroup g;
    g.column = c.design.name;
    if (!c.design.defaultValue.empty()) {
      g.properties.push_back({u"DefaultValue", format::kTypeMemo, ucs2(c.design.defaultValue)});
    }
    if (!c.design.validationRule.empty()) {
      g.properties.push_back({u"ValidationRule", format::kTypeMemo, ucs2(c.design.validationRule)});
      if (!c.design.validationText.empty()) {
        g.properties.push_back({u"ValidationText", format::kTypeText, ucs2(c.design.validationText)});
      }
    }
    // Written for false as well as true, so each column's group has at least one property.
    g.properties.push_back({u"Required", format::kTypeBoolean, {c.design.required ? std::uint8_t{1} : std::uint8_t{0}}});
    // Only text and memo columns carry the zero-length setting.
    if (c.design.type == format::kTypeText || c.design.type == format::kTypeMemo) {
      g.properties.push_back({u"AllowZeroLength", format::kTypeBoolean,
                              {c.design.allowZeroLength ? std::uint8_t{1} : std::uint8_t{0}}});
    }
    groups.push_back(std::move(g));
  }
  return propertyBlob(groups);
}

}  // namespace lorvanta::jet::create
