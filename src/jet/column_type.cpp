/*
 * Holds the table of known column types and converts fixed-width values to and from their row
 * bytes. Lookups go through columnTypeInfo, which gives null for a code outside the table.
 * readFixedValue and writeFixedValue switch on the same type codes and must agree on which Value
 * member carries each type: integer, real or bytes. Reading accepts more types than writing does.
 */
#include "jet/column_type.h"

#include <cstring>

#include "common/utf16.h"
#include "jet/decimal.h"
#include "jet/error.h"
#include "jet/format.h"

namespace lorvanta::jet {

namespace {

using namespace format;

// code, name, fixed width, text, long value, keyed, created
constexpr ColumnTypeInfo kTypes[] = {
    {kTypeBoolean, "Yes/No", 0, false, false, true, true},
    {kTypeByte, "Byte", 1, false, false, true, true},
    {kTypeInteger, "Integer", 2, false, false, true, true},
    {kTypeLong, "Long Integer", 4, false, false, true, true},
    {kTypeCurrency, "Currency", 8, false, false, true, true},
    {kTypeSingle, "Single", 4, false, false, true, true},
    {kTypeDouble, "Double", 8, false, false, true, true},
    {kTypeDateTime, "Date/Time", 8, false, false, true, true},
    {kTypeBinary, "Binary", kVariableWidth, false, false, true, true},
    {kTypeText, "Text", kVariableWidth, true, false, true, true},
    {kTypeOle, "OLE Object", kVariableWidth, false, true, false, true},
    {kTypeMemo, "Memo", kVariableWidth, true, true, true, true},
    {kTypeGuid, "Replication ID", 16, false, false, true, true},
    {kTypeNumeric, "Decimal", static_cast<int>(kDecimalBytes), false, false, true, true},
};

// Shifts instead of copying memory, so the bytes are little-endian on any host.
void putU64(std::uint8_t* at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The message promises that nothing was written; writeFixedValue keeps to this by calling it
// before touching the output.
[[noreturn]] void refuse(const Column& c, const std::string& why) {
  throwError(ErrorKind::Unsupported, "Field '" + toUtf8(c.name) + "': " + why + "; nothing was written.");
}

}  // namespace

// The result points into a constant table, so it stays valid and must not be freed. Codes 0x0D,
// 0x0E and 0x11 have no entry and give null.
const ColumnTypeInfo* columnTypeInfo(std::uint8_t code) {
  for (const ColumnTypeInfo& t : kTypes) {
    if (t.code == code) return &t;
  }
  return nullptr;
}

std::string columnTypeName(std::uint8_t code) {
  const ColumnTypeInfo* t = columnTypeInfo(code);
  return t ? t->name : "type " + std::to_string(code);
}

Value readFixedValue(const Column& c, const ByteView& f) {
  Value v;
  v.type = c.type;
  v.null = false;
  switch (c.type) {
    case kTypeByte: v.integer = f.u8(0); break;
    case kTypeInteger: v.integer = f.i16(0); break;
    case kTypeLong: v.integer = f.i32(0); break;
    // The cast brings back the sign: eight FF bytes become -1, which is -0.0001 in Currency.
    case kTypeCurrency: v.integer = static_cast<std::int64_t>(f.u64(0)); break;
    case kTypeSingle: v.real = f.f32(0); break;
    case kTypeDouble: case kTypeDateTime: v.real = f.f64(0); break;
    case kTypeNumeric:
      f.need(0, kDecimalBytes);
      v.scale = c.scale;
      v.bytes.assign(f.span().begin(), f.span().end());
      break;
    case kTypeGuid:
      f.need(0, 16);
      v.bytes.assign(f.span().begin(), f.span().end());
      break;
    default: v.bytes.assign(f.span().begin(), f.span().end()); break;  // fixed-length text or binary, as stored
  }
  return v;
}

// Does not look at v.null, so the caller must deal with nulls first. The integer casts keep just
// the low bytes, so the value must already be in range: 300 for a Byte would be stored as 44.
void writeFixedValue(std::uint8_t* at, const Column& c, const Value& v) {
  switch (c.type) {
    case kTypeByte: at[0] = static_cast<std::uint8_t>(v.integer); break;
    case kTypeInteger: putU16(at, static_cast<std::uint16_t>(v.integer)); break;
    case kTypeLong: putU32(at, static_cast<std::uint32_t>(v.integer)); break;
    case kTypeCurrency: putU64(at, static_cast<std::uint64_t>(v.integer)); break;
    case kTypeSingle: {
      // Narrows to float first, then copies the bit pattern; reading the float through an integer
      // pointer would be undefined behaviour.
      const float f = static_cast<float>(v.real);
      std::uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      putU32(at, bits);
      break;
    }
    case kTypeDouble: case kTypeDateTime: {
      std::uint64_t bits;
      std::memcpy(&bits, &v.real, sizeof bits);
      putU64(at, bits);
      break;
    }
    case kTypeGuid:
      if (v.bytes.size() != 16) refuse(c, "a Replication ID has 16 bytes");
      std::memcpy(at, v.bytes.data(), 16);
      break;
    case kTypeNumeric:
      if (v.bytes.size() != kDecimalBytes) refuse(c, "a Decimal has 17 bytes");
      std::memcpy(at, v.bytes.data(), kDecimalBytes);
      break;
    // Also reached by fixed-length text and binary, which readFixedValue does return, and by
    // Yes/No, which has no bytes in the fixed area.
    default: refuse(c, "this engine does not write values of this type");
  }
}

}  // namespace lorvanta::jet
