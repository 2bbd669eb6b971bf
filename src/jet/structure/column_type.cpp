/*
 * Keeps one table row per column type and derives the lookups and the fixed-width codec from it. A
 * type code leads through a 256-entry index to its row, whose kind selects the branch and whose
 * width separates the sizes within a kind. Reading and writing are mirror images for numbers,
 * dates, GUIDs and decimals, so a change to one side needs the same change on the other. They
 * differ for the remaining kinds: reading keeps the raw bytes, writing refuses.
 */
#include "jet/structure/column_type.h"

#include <cstring>
#include <iterator>

#include "common/utf16.h"
#include "jet/base/decimal.h"
#include "jet/base/error.h"
#include "jet/base/format.h"

namespace lorvanta::jet {

namespace {

using namespace format;

using K = ValueKind;

// code, name, kind, fixed width, low, high, long value, keyed, created
constexpr ColumnTypeInfo kTypes[] = {
    {kTypeBoolean, "Yes/No", K::YesNo, 0, 0, 1, false, true, true},
    {kTypeByte, "Byte", K::Unsigned, 1, 0, 255, false, true, true},
    {kTypeInteger, "Integer", K::Signed, 2, INT16_MIN, INT16_MAX, false, true, true},
    {kTypeLong, "Long Integer", K::Signed, 4, INT32_MIN, INT32_MAX, false, true, true},
    {kTypeCurrency, "Currency", K::Money, 8, 0, 0, false, true, true},
    {kTypeSingle, "Single", K::Float, 4, 0, 0, false, true, true},
    {kTypeDouble, "Double", K::Float, 8, 0, 0, false, true, true},
    {kTypeDateTime, "Date/Time", K::Date, 8, 0, 0, false, true, true},
    {kTypeBinary, "Binary", K::Binary, kVariableWidth, 0, 0, false, true, true},
    {kTypeText, "Text", K::Text, kVariableWidth, 0, 0, false, true, true},
    {kTypeOle, "OLE Object", K::Object, kVariableWidth, 0, 0, true, false, true},
    {kTypeMemo, "Memo", K::Text, kVariableWidth, 0, 0, true, true, true},
    {kTypeGuid, "Replication ID", K::Guid, 16, 0, 0, false, true, true},
    {kTypeNumeric, "Decimal", K::Decimal, static_cast<int>(kDecimalBytes), 0, 0, false, true, true},
    // Fixed-length bytes of the descriptor's length (MSysAccessObjects.Data).
    {kTypeFixedBinary, "Fixed Binary", K::Binary, kVariableWidth, 0, 0, false, false, false},
};

[[noreturn]] void refuse(const Column& c, const std::string& why) {
  throwError(ErrorKind::Unsupported, "Field '" + toUtf8(c.name) + "': " + why + "; nothing was written.");
}

}  // namespace

namespace {

// Every code's place in kTypes, or kUnknown: looked up for each value of
// every row a check decodes. Places, not pointers, which a position-independent
// program would have to fix up at every start.
constexpr std::uint8_t kUnknown = 0xFF;
// Filled at compile time. The marker is set everywhere first, so codes without a row keep it;
// places must stay below 0xFF to remain distinct from it. If two rows shared a code, the later one
// would win.
struct TypesByCode {
  std::uint8_t place[256] = {};
  constexpr TypesByCode() {
    for (std::uint8_t& p : place) p = kUnknown;
    for (std::size_t i = 0; i < std::size(kTypes); ++i) place[kTypes[i].code] = static_cast<std::uint8_t>(i);
  }
};
constexpr TypesByCode kTypesByCode;

}  // namespace

const ColumnTypeInfo* columnTypeInfo(std::uint8_t code) {
  // An 8-bit code cannot exceed 255, so the index needs no bounds check.
  const std::uint8_t place = kTypesByCode.place[code];
  return place == kUnknown ? nullptr : &kTypes[place];
}

const ColumnTypeInfo& requireColumnType(std::uint8_t code) {
  const ColumnTypeInfo* t = columnTypeInfo(code);
  if (!t) throwError(ErrorKind::Unsupported, "Column type " + std::to_string(code) + " is not one this engine knows.");
  return *t;
}

std::string columnTypeName(std::uint8_t code) {
  const ColumnTypeInfo* t = columnTypeInfo(code);
  return t ? t->name : "type " + std::to_string(code);
}

Value readFixedValue(const Column& c, const ByteView& f) {
  Value v;
  v.type = c.type;
  v.null = false;
  const ColumnTypeInfo* t = columnTypeInfo(c.type);
  const int width = t ? t->fixedWidth : kVariableWidth;
  // An unknown code is treated as Binary, so its bytes are kept as stored instead of the read
  // failing.
  switch (t ? t->kind : K::Binary) {
    case K::Unsigned: v.integer = f.u8(0); break;
    case K::Signed: v.integer = width == 2 ? f.i16(0) : f.i32(0); break;
    // Held as a whole number of ten-thousandths, so 1.5 is 15000 and no rounding occurs here.
    case K::Money: v.integer = static_cast<std::int64_t>(f.u64(0)); break;
    case K::Float: v.real = width == 4 ? f.f32(0) : f.f64(0); break;
    case K::Date: v.real = f.f64(0); break;
    case K::Decimal: case K::Guid:
      f.need(0, static_cast<std::size_t>(width));
      // The scale comes from the column, not from the field's bytes. The whole view is copied
      // next, so it must be exactly as long as the type.
      v.scale = c.scale;
      v.bytes.assign(f.span().begin(), f.span().end());
      break;
    default: v.bytes.assign(f.span().begin(), f.span().end()); break;  // fixed-length text or binary, as stored
  }
  return v;
}

void writeFixedValue(std::uint8_t* at, const Column& c, const Value& v) {
  const ColumnTypeInfo* t = columnTypeInfo(c.type);
  const int width = t ? t->fixedWidth : kVariableWidth;
  // An unknown code counts as Object here, which has no case below and so ends in the refusal,
  // unlike the lenient read.
  switch (t ? t->kind : K::Object) {
    case K::Unsigned: at[0] = static_cast<std::uint8_t>(v.integer); break;
    case K::Signed:
      // The cast keeps the low 16 bits: -2 becomes 65534 and reads back as -2, but 70000 would be
      // stored as 4464. The number must therefore already be within the type's range.
      if (width == 2) putU16(at, static_cast<std::uint16_t>(v.integer));
      else putU32(at, static_cast<std::uint32_t>(v.integer));
      break;
    case K::Money: putU64(at, static_cast<std::uint64_t>(v.integer)); break;
    case K::Float:
      if (width == 4) {
        // Narrowing rounds to single precision, so a value such as 0.1 does not read back as the
        // same double.
        const float f = static_cast<float>(v.real);
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        putU32(at, bits);
        break;
      }
      // A double has the same eight-byte form as a date, so both share the code below.
      [[fallthrough]];
    case K::Date: {
      std::uint64_t bits;
      std::memcpy(&bits, &v.real, sizeof bits);
      putU64(at, bits);
      break;
    }
    case K::Guid: case K::Decimal:
      // Checked before the copy, which takes its length from the value: a 20-byte value for a
      // 16-byte GUID would otherwise run 4 bytes past its place in the row.
      if (v.bytes.size() != static_cast<std::size_t>(width)) {
        refuse(c, std::string("a ") + t->name + " value has " + std::to_string(width) + " bytes");
      }
      std::memcpy(at, v.bytes.data(), v.bytes.size());
      break;
    default: refuse(c, "this engine does not write values of this type");
  }
}

}  // namespace lorvanta::jet
