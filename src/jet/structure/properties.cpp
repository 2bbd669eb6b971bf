/*
 * Parses a property blob into named objects with their properties and answers questions about
 * column and table rules from the result. The blob is a run of chunks: name lists come first, and
 * property blocks then refer to those names by index. An object with an empty name stands for the
 * table itself, which is why column lookups pass over it and tableRules() looks at nothing else.
 */
#include "jet/structure/properties.h"

#include <cstring>

#include "jet/base/bytes.h"
#include "jet/base/format.h"
#include "jet/base/text.h"
#include "jet/structure/table_def.h"

namespace lorvanta::jet {

const Property* ObjectProperties::find(std::u16string_view name) const {
  for (const auto& p : properties) {
    if (sameName(p.name, name)) return &p;
  }
  return nullptr;
}

const ObjectProperties* PropertyBlob::forColumn(std::u16string_view column) const {
  for (const auto& o : objects) {
    if (!o.objectName.empty() && sameName(o.objectName, column)) return &o;
  }
  return nullptr;
}

std::u16string propertyText(const Property& p) { return decodeText(p.value); }

bool propertyBool(const Property& p) {
  // One non-zero byte in the value is enough for true; an empty value is false.
  for (auto b : p.value) {
    if (b) return true;
  }
  return false;
}

ColumnRules PropertyBlob::rulesFor(std::u16string_view column) const {
  ColumnRules rules;
  const ObjectProperties* o = forColumn(column);
  // An unknown column, or a property that is absent, leaves the defaults of ColumnRules in place.
  if (!o) return rules;
  if (auto* p = o->find(u"DefaultValue")) rules.defaultValue = propertyText(*p);
  if (auto* p = o->find(u"Required")) rules.required = propertyBool(*p);
  if (auto* p = o->find(u"AllowZeroLength")) rules.allowZeroLength = propertyBool(*p);
  if (auto* p = o->find(u"ValidationRule")) rules.validationRule = propertyText(*p);
  if (auto* p = o->find(u"ValidationText")) rules.validationText = propertyText(*p);
  return rules;
}

ColumnRules PropertyBlob::tableRules() const {
  ColumnRules rules;
  // The loop runs on after a match, so with several unnamed objects the last one holding a
  // property wins. forColumn() stops at the first match instead.
  for (const auto& o : objects) {
    if (!o.objectName.empty()) continue;
    if (auto* p = o.find(u"ValidationRule")) rules.validationRule = propertyText(*p);
    if (auto* p = o.find(u"ValidationText")) rules.validationText = propertyText(*p);
  }
  return rules;
}

namespace {

std::u16string utf16At(const ByteView& b, std::size_t off, std::size_t bytes) {
  ByteView raw = b.sub(off, bytes, "property name");
  std::u16string s;
  // Lengths are in bytes, two per character; an odd last byte is dropped, so 5 bytes give 2
  // characters.
  for (std::size_t i = 0; i + 1 < bytes; i += 2) s.push_back(static_cast<char16_t>(raw.u16(i)));
  return s;
}

}  // namespace

PropertyBlob parsePropertyBlob(std::span<const std::uint8_t> blob, std::uint32_t page) {
  PropertyBlob result;
  if (blob.empty()) return result;
  ByteView b(blob, page, 0, "property blob");
  b.need(0, 4);
  if (std::memcmp(blob.data(), "MR2\0", 4) != 0) {
    throwCorrupt("the property blob lacks its signature", page, 0);
  }
  std::vector<std::u16string> names;
  std::size_t off = 4;
  // Fewer than 6 bytes at the end cannot hold a chunk header and are ignored.
  while (off + 6 <= b.size()) {
    std::uint32_t chunkLength = b.u32(off);
    std::uint16_t chunkType = b.u16(off + 4);
    // The length includes the 6-byte header. Refusing less also guarantees that `off` moves
    // forward.
    if (chunkLength < 6) throwCorrupt("a property chunk is shorter than its header", page, off);
    ByteView chunk = b.sub(off, chunkLength, "property chunk");
    if (chunkType == 0x80) {
      std::size_t p = 6;
      while (p + 2 <= chunk.size()) {
        std::uint16_t n = chunk.u16(p);
        // Names from further lists are appended, so indexes run on across chunks. A 16-byte name
        // moves p by 18, its length field included.
        names.push_back(utf16At(chunk, p + 2, n));
        p += 2u + n;
      }
    } else if (chunkType <= 0x02) {
      ObjectProperties object;
      std::uint32_t headerLength = chunk.u32(6);
      // The header length covers its own 4 bytes, the 2-byte name length and the name, so 6 means
      // no name. A 10-byte name gives 16, and the entries start at 6 + 16 = 22, right behind the
      // name at 12.
      if (headerLength < 6) throwCorrupt("a property block header is too short", page, off + 6);
      if (headerLength > 6) {
        std::uint16_t n = chunk.u16(10);
        object.objectName = utf16At(chunk, 12, n);
      }
      std::size_t p = 6u + headerLength;
      while (p + 8 <= chunk.size()) {
        std::uint16_t entryLength = chunk.u16(p);
        if (entryLength < 8) throwCorrupt("a property entry is too short", page, off + p);
        Property prop;
        prop.type = chunk.u8(p + 3);
        std::uint16_t nameIndex = chunk.u16(p + 4);
        std::uint16_t valueLength = chunk.u16(p + 6);
        // Only names read so far count, so a block that comes before its name list is refused.
        if (nameIndex >= names.size()) {
          throwCorrupt("a property names entry " + std::to_string(nameIndex) + " of " +
                           std::to_string(names.size()),
                       page, off + p + 4);
        }
        prop.name = names[nameIndex];
        auto value = chunk.sub(p + 8, valueLength, "property value").span();
        prop.value.assign(value.begin(), value.end());
        object.properties.push_back(std::move(prop));
        // The step follows the entry's stated length, not the value's, so extra bytes after a
        // value are passed over.
        p += entryLength;
      }
      result.objects.push_back(std::move(object));
    }
    // Chunks of other types are skipped by their length without an error.
    off += chunkLength;
  }
  return result;
}

}  // namespace lorvanta::jet
