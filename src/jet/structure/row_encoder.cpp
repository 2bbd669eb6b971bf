/*
 * Builds the bytes of one new row in the order the decoder expects: column count, fixed area,
 * variable values, their offset table and the null mask. Fixed columns are written in place while
 * variable ones are first sorted by slot, because their bytes must follow slot order and not
 * column order. Long memo and OLE values go through the caller's sink during encoding, and the row
 * keeps only the descriptor it returns.
 */
#include "jet/structure/row_encoder.h"

#include <algorithm>

#include "common/utf16.h"
#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/structure/column_type.h"

namespace lorvanta::jet {

namespace {

using namespace format;

// Access stores longer memos uncompressed.
constexpr std::size_t kMaxMemoCompressed = 1024;

[[noreturn]] void refuseColumn(const Column& c, const std::string& why) {
  throwError(ErrorKind::Unsupported, "Field '" + toUtf8(c.name) + "': " + why + "; nothing was written.");
}

// The size limits apply to these stored bytes, not to the character count. In a compressed memo,
// 62 Latin characters make 64 bytes and stay inline, while 63 make 65 and need the sink.
std::vector<std::uint8_t> longValueData(const Column& c, const Value& v) {
  if (c.type == kTypeOle) return v.bytes;
  return storedText(v.text, c.compressedUnicode() && v.text.size() <= kMaxMemoCompressed);
}

std::vector<std::uint8_t> variableBytes(const Column& c, const Value& v, const LongValueSink& sink) {
  switch (c.type) {
    case kTypeText: return storedText(v.text, c.compressedUnicode());
    case kTypeBinary: return v.bytes;
    case kTypeMemo:
    case kTypeOle: {
      std::vector<std::uint8_t> data = longValueData(c, v);
      if (data.size() > kInlineLongValue) {
        if (!sink) refuseColumn(c, "a memo or OLE value longer than 64 bytes needs long-value pages");
        return sink(c, data);
      }
      std::vector<std::uint8_t> out(kLongValueDescriptorSize, 0);
      // The inline flag shares the first word with the length; the rest of the descriptor stays
      // zero and the data follows it directly.
      putU32(out.data(), static_cast<std::uint32_t>(data.size()) | kLongValueInline);
      out.insert(out.end(), data.begin(), data.end());
      return out;
    }
    default: refuseColumn(c, "this engine does not write values of this type");
  }
}

}  // namespace

// "abc" becomes FF FE 61 62 63, five bytes instead of six; two characters would gain nothing from
// the two-byte mark. One character outside the range makes the whole text UCS-2, low byte first.
std::vector<std::uint8_t> storedText(std::u16string_view text, bool compress) {
  bool eligible = compress && text.size() >= 3;
  for (char16_t ch : text) {
    if (ch == 0 || ch > 0xFF) eligible = false;
  }
  std::vector<std::uint8_t> out;
  if (eligible) {
    out.reserve(text.size() + 2);
    out.push_back(0xFF);
    out.push_back(0xFE);
    for (char16_t ch : text) out.push_back(static_cast<std::uint8_t>(ch));
    return out;
  }
  out.reserve(text.size() * 2);
  for (char16_t ch : text) {
    out.push_back(static_cast<std::uint8_t>(ch));
    out.push_back(static_cast<std::uint8_t>(ch >> 8));
  }
  return out;
}

bool needsLongValuePages(const TableDef& def, const Row& row) {
  for (std::size_t i = 0; i < def.columns.size() && i < row.size(); ++i) {
    const Column& c = def.columns[i];
    if (!c.isLongValue() || row[i].null) continue;
    const std::size_t n = c.type == kTypeOle ? row[i].bytes.size() : row[i].text.size();
    // A character takes at most two bytes, so up to 32 of them always fit in 64. This cheap test
    // spares most short values the encoding that gives the exact size.
    if (n > kInlineLongValue / 2 && longValueData(c, row[i]).size() > kInlineLongValue) return true;
  }
  return false;
}

// For example, a 4-byte fixed column and the compressed text "abc" in one slot give 2 + 4 + 5
// bytes, a 6-byte trailer and a 1-byte mask: 18 in all, with slot 0 starting at 6 and the data
// ending at 11.
std::vector<std::uint8_t> encodeRow(const TableDef& def, const Row& row, const LongValueSink& longValues) {
  if (row.size() != def.columns.size()) {
    throwError(ErrorKind::Unsupported, "A new row has " + std::to_string(row.size()) + " values for " +
                                           std::to_string(def.columns.size()) + " columns.");
  }
  std::size_t fixedArea = 0;
  for (const Column& c : def.columns) {
    if (c.fixed() && c.type != kTypeBoolean) fixedArea = std::max(fixedArea, c.fixedOffset + c.fixedWidth());
  }
  // Zero-filled, so a null fixed column leaves zeros in its place and only its clear mask bit
  // marks it as null.
  std::vector<std::uint8_t> out(2 + fixedArea, 0);
  putU16(out.data(), def.maxColumns);
  std::vector<std::uint8_t> nullMask((def.maxColumns + 7u) / 8u, 0);
  auto present = [&](std::uint16_t n) { nullMask[n / 8] |= static_cast<std::uint8_t>(1u << (n % 8)); };
  std::vector<const Column*> bySlot(def.varColumns, nullptr);
  std::vector<const Value*> slotValue(def.varColumns, nullptr);

  for (std::size_t i = 0; i < def.columns.size(); ++i) {
    const Column& c = def.columns[i];
    const Value& v = row[i];
    if (c.type == kTypeBoolean) {
      // A null boolean is stored the same way as false.
      if (!v.null && v.integer != 0) present(c.number);
    } else if (c.fixed()) {
      if (v.null) continue;
      writeFixedValue(out.data() + 2 + c.fixedOffset, c, v);
      present(c.number);
    } else {
      bySlot[c.varIndex] = &c;
      slotValue[c.varIndex] = &v;
    }
  }
  std::vector<std::uint16_t> starts(def.varColumns, 0);
  for (std::uint16_t k = 0; k < def.varColumns; ++k) {
    // The cast can wrap only when the row is already far over kMaxRowSize, and the check at the
    // end refuses it.
    starts[k] = static_cast<std::uint16_t>(out.size());
    if (!bySlot[k] || slotValue[k]->null) continue;  // dropped columns keep an empty span
    std::vector<std::uint8_t> bytes = variableBytes(*bySlot[k], *slotValue[k], longValues);
    out.insert(out.end(), bytes.begin(), bytes.end());
    present(bySlot[k]->number);
  }
  if (def.varColumns > 0) {
    // With two slots the trailer is 8 bytes: end of data at 0, slot 1 at 2, slot 0 at 4, count at
    // 6.
    std::vector<std::uint8_t> trailer(2 + 2u * def.varColumns + 2);
    putU16(trailer.data(), static_cast<std::uint16_t>(out.size()));
    for (std::uint16_t k = 0; k < def.varColumns; ++k) {
      putU16(&trailer[2 + 2u * (def.varColumns - 1u - k)], starts[k]);
    }
    putU16(&trailer[2 + 2u * def.varColumns], def.varColumns);
    out.insert(out.end(), trailer.begin(), trailer.end());
  }
  out.insert(out.end(), nullMask.begin(), nullMask.end());
  // The length is known only now, so the sink may already have run when this throws.
  if (out.size() > kMaxRowSize) {
    throwError(ErrorKind::Unsupported, "The new row is " + std::to_string(out.size()) +
                                           " bytes, longer than a Jet row can be; nothing was written.");
  }
  return out;
}

}  // namespace lorvanta::jet
