/*
 * Turns a Row into the bytes of a Jet row: column count, fixed-size area, variable-length data, a
 * trailer of offsets and a bit mask. RowEncoder fills the fixed area in one pass over the columns
 * and appends the variable values in a second. Long values go through one LongValueStore per
 * column, which keeps short data in the row and puts longer data on pages of its own, leaving a
 * descriptor. Encoding therefore changes the page image as well as returning bytes.
 */
#include "jet/create_row_encoder.h"

#include <cstring>

#include "jet/bytes.h"
#include "jet/error.h"

namespace lorvanta::jet::create {

namespace {

constexpr std::size_t kInlineLongValue = 64;
// Counted in characters of the memo, before any compression.
constexpr std::size_t kMaxMemoCompressed = 1024;
// One LVAL row: the largest row an empty page takes, less a chained piece's pointer.
constexpr std::size_t kLongValuePiece = kMaxRowSize - 4;

// For error messages only: anything outside ASCII becomes a question mark.
std::string narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

[[noreturn]] void refuseValue(const TableLayout& t, const ColumnLayout& c, const std::string& why) {
  throwError(ErrorKind::Unsupported,
             "Column " + narrow(t.name) + "." + narrow(c.spec.name) + ": " + why);
}

// The caller has already checked the integer range and the 16 bytes of a GUID; the casts and the
// copy here depend on it.
void putFixed(std::uint8_t* at, const ColumnLayout& c, const Value& v) {
  switch (c.spec.type) {
    case format::kTypeByte: at[0] = static_cast<std::uint8_t>(v.integer); break;
    case format::kTypeInteger: putU16(at, static_cast<std::uint16_t>(v.integer)); break;
    case format::kTypeLong: putU32(at, static_cast<std::uint32_t>(v.integer)); break;
    case format::kTypeCurrency: putU64(at, static_cast<std::uint64_t>(v.integer)); break;
    case format::kTypeSingle: {
      float f = static_cast<float>(v.real);
      std::uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      putU32(at, bits);
      break;
    }
    case format::kTypeDouble:
    case format::kTypeDateTime: putF64(at, v.real); break;
    case format::kTypeGuid: std::memcpy(at, v.bytes.data(), 16); break;
    default: break;
  }
}

bool inIntegerRange(const ColumnLayout& c, std::int64_t v) {
  switch (c.spec.type) {
    case format::kTypeByte: return v >= 0 && v <= 255;
    case format::kTypeInteger: return v >= -32768 && v <= 32767;
    case format::kTypeLong: return v >= INT32_MIN && v <= INT32_MAX;
    // Reals, dates and GUIDs do not use v.integer, and Currency takes all 64 bits.
    default: return true;
  }
}

}  // namespace

std::vector<std::uint8_t> storedText(const std::u16string& text, bool compress) {
  // The two marker bytes pay off from three characters on: "abc" takes 5 bytes instead of 6, while
  // two characters take 4 either way. A single zero character or one above FF puts the whole text
  // in two-byte form.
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

// Returns what goes into the row: a descriptor with the length and a kind flag in its first four
// bytes, the row in byte 4 and the page in bytes 5 to 7. Inline data follows its descriptor
// directly, and the row and page stay zero.
std::vector<std::uint8_t> LongValueStore::store(const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> out(format::kLongValueDescriptorSize, 0);
  auto length = static_cast<std::uint32_t>(data.size());
  if (data.size() <= kInlineLongValue) {
    putU32(out.data(), length | format::kLongValueInline);
    out.insert(out.end(), data.begin(), data.end());
    return out;
  }
  if (data.size() <= kMaxRowSize) {
    RowLocation at = packer_.add(data);
    putU32(out.data(), length | format::kLongValueSingleRow);
    out[4] = at.row;
    putU24(&out[5], at.page);
    return out;
  }
  // A chain: each piece starts with the row and page of the next; write the
  // last piece first so every pointer is known when its piece is placed.
  std::size_t pieces = (data.size() + kLongValuePiece - 1) / kLongValuePiece;
  // The final piece has no successor and carries page 0, row 0.
  RowLocation next{0, 0};
  for (std::size_t i = pieces; i-- > 0;) {
    std::size_t from = i * kLongValuePiece;
    std::size_t n = std::min(kLongValuePiece, data.size() - from);
    std::vector<std::uint8_t> piece(4 + n);
    piece[0] = next.row;
    putU24(&piece[1], next.page);
    std::memcpy(piece.data() + 4, data.data() + from, n);
    next = packer_.add(piece);
  }
  // A chain has no kind flag; the descriptor points at the first piece, which was placed last.
  putU32(out.data(), length);
  out[4] = next.row;
  putU24(&out[5], next.page);
  return out;
}

RowEncoder::RowEncoder(const TableLayout& layout, PageImage& image) : layout_(layout) {
  // Maps a column's position to its store, with -1 for columns without one.
  longValueOf_.assign(layout.columns.size(), -1);
  for (std::size_t i : layout.longValueColumns()) {
    longValueOf_[i] = static_cast<int>(longValues_.size());
    longValues_.emplace_back(image);
  }
}

std::vector<std::uint8_t> RowEncoder::encode(const Row& row) {
  const auto& columns = layout_.columns;
  if (row.size() != columns.size()) {
    throwError(ErrorKind::Unsupported, "A row for " + narrow(layout_.name) + " has " +
                                           std::to_string(row.size()) + " values for " +
                                           std::to_string(columns.size()) + " columns.");
  }
  const std::size_t count = columns.size();
  // The fixed area starts as zeros and a null column leaves it so; only the mask tells a null from
  // a real 0.
  std::vector<std::uint8_t> out(2 + layout_.fixedSize, 0);
  putU16(out.data(), static_cast<std::uint16_t>(count));
  std::vector<std::uint8_t> nullMask((count + 7) / 8, 0);
  std::vector<std::uint16_t> varStart(layout_.varColumns, 0);
  // A set bit means the column has a value: column number 10 is bit 2 of byte 1.
  auto present = [&](std::size_t n) { nullMask[n / 8] |= static_cast<std::uint8_t>(1u << (n % 8)); };

  for (std::size_t i = 0; i < count; ++i) {
    const ColumnLayout& c = columns[i];
    const Value& v = row[i];
    if (v.null && c.spec.type != format::kTypeBoolean) {
      if (c.spec.required) refuseValue(layout_, c, "a value is required.");
      continue;
    }
    if (c.spec.type == format::kTypeBoolean) {
      // A Boolean has no bytes of its own: its mask bit is the value, so null and No are stored
      // alike.
      if (!v.null && v.integer != 0) present(c.number);
      continue;
    }
    if (c.fixed) {
      // Must come before putFixed, whose casts would silently wrap a number that is too large.
      if (!inIntegerRange(c, v.integer)) refuseValue(layout_, c, "the number is out of range.");
      if (c.spec.type == format::kTypeGuid && v.bytes.size() != 16) {
        refuseValue(layout_, c, "a GUID has 16 bytes.");
      }
      putFixed(out.data() + 2 + c.fixedOffset, c, v);
      present(c.number);
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    const ColumnLayout& c = columns[i];
    if (c.fixed) continue;
    const Value& v = row[i];
    // Recorded before the null check, so that a null column still has a valid offset, equal to
    // where the next value starts.
    varStart[c.varIndex] = static_cast<std::uint16_t>(out.size());
    if (v.null) continue;
    bool isText = c.spec.type == format::kTypeText || c.spec.type == format::kTypeMemo;
    if (isText && v.text.empty() && !c.spec.allowZeroLength) {
      refuseValue(layout_, c, "a zero-length text is not allowed.");
    }
    std::vector<std::uint8_t> stored;
    if (c.spec.type == format::kTypeText) {
      // Text is limited in characters, whatever its stored form; binary data below is limited in
      // bytes.
      if (v.text.size() > c.spec.size) {
        refuseValue(layout_, c, "the text is longer than " + std::to_string(c.spec.size) + " characters.");
      }
      stored = storedText(v.text, c.extraFlags & format::kColExtraCompressedUnicode);
    } else if (c.spec.type == format::kTypeBinary) {
      if (v.bytes.size() > c.length) refuseValue(layout_, c, "the value is too long.");
      stored = v.bytes;
    } else {
      std::vector<std::uint8_t> data =
          c.spec.type == format::kTypeMemo
              ? storedText(v.text, (c.extraFlags & format::kColExtraCompressedUnicode) &&
                                       v.text.size() <= kMaxMemoCompressed)
              : v.bytes;
      // Longer data is written to its pages here, before the row itself has been placed.
      stored = longValues_[static_cast<std::size_t>(longValueOf_[i])].store(data);
    }
    out.insert(out.end(), stored.begin(), stored.end());
    present(c.number);
  }
  if (layout_.varColumns > 0) {
    auto eod = static_cast<std::uint16_t>(out.size());
    // End of data, the start offsets in reverse column order, then the column count. Two columns
    // starting at 10 and 15 with data ending at 22 give 22, 15, 10, 2.
    std::vector<std::uint8_t> trailer(2 + 2 * layout_.varColumns + 2);
    putU16(trailer.data(), eod);
    for (std::size_t k = 0; k < layout_.varColumns; ++k) {
      putU16(&trailer[2 + 2 * (layout_.varColumns - 1 - k)], varStart[k]);
    }
    putU16(&trailer[2 + 2 * layout_.varColumns], layout_.varColumns);
    out.insert(out.end(), trailer.begin(), trailer.end());
  }
  out.insert(out.end(), nullMask.begin(), nullMask.end());
  // Checked on the finished row, since offsets and mask count too. Long values add only their
  // descriptor and any inline data.
  if (out.size() > kMaxRowSize) {
    throwError(ErrorKind::Unsupported, "A row of " + narrow(layout_.name) + " is " +
                                           std::to_string(out.size()) + " bytes, longer than a Jet row can be.");
  }
  return out;
}

}  // namespace lorvanta::jet::create
