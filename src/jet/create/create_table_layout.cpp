#include "jet/create/create_table_layout.h"

#include <algorithm>

#include "jet/base/error.h"
#include "jet/structure/column_type.h"
#include "jet/structure/index_key.h"
#include "jet/structure/table_def.h"

namespace lorvanta::jet::create {

namespace {

[[noreturn]] void refuse(const std::string& what) { throwError(ErrorKind::Unsupported, what); }

// Bytes in the fixed area; 0 for Yes/No (its null-mask bit is the value); -1 = variable;
// -2 = a type the creator does not make.
int fixedWidth(format::ColumnType type) {
  // A type missing from the table and one not marked as created both give -2. Callers must test
  // for that before treating a negative width as variable.
  const ColumnTypeInfo* t = columnTypeInfo(type);
  if (!t || !t->created) return -2;
  return t->fixedWidth == kVariableWidth ? -1 : t->fixedWidth;
}

void checkName(const std::u16string& name, const std::string& what) {
  // size() counts UTF-16 units, so a character outside the basic plane uses up two of the 64.
  if (name.empty() || name.size() > 64) refuse(what + " needs a name of 1 to 64 characters.");
  for (char16_t c : name) {
    if (c < 0x20 || c == u'.' || c == u'!' || c == u'`' || c == u'[' || c == u']') {
      refuse(what + " \"" + asciiName(name) + "\" has a character Jet does not allow in names.");
    }
  }
}

}  // namespace

Column readerColumn(const ColumnLayout& c) {
  Column out;
  out.name = c.design.name;
  out.type = c.design.type;
  out.number = c.number;
  out.varIndex = c.varIndex;
  out.fixedOffset = c.fixedOffset;
  out.length = c.length;
  out.flags = c.flags;
  out.extraFlags = c.extraFlags;
  out.sortOrderLcid = format::kGeneralSortLcid;
  out.sortOrderVersion = 0;
  if (c.design.type == format::kTypeNumeric) {
    out.precision = c.design.precision;
    out.scale = c.design.scale;
  }
  return out;
}

// Returns null when no column matches. The pointer goes into `columns`, so adding a column can
// invalidate it.
const ColumnLayout* TableLayout::column(const std::u16string& name) const {
  for (const auto& c : columns) {
    if (sameName(c.design.name, name)) return &c;
  }
  return nullptr;
}

// Ascending positions; tableDefinition pairs the k-th of them with the k-th entry of the
// placement's longValues.
std::vector<std::size_t> TableLayout::longValueColumns() const {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].longValue()) out.push_back(i);
  }
  return out;
}

std::string asciiName(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

namespace {

// A fixed column's place in the fixed area; Yes/No takes none (width 0).
void placeFixed(ColumnLayout& c, int width, TableLayout& out) {
  c.fixed = true;
  c.flags |= format::kColFlagFixed;
  if (c.design.autonumber) {
    c.flags |= c.design.type == format::kTypeGuid ? format::kColFlagGuidAutonumber : format::kColFlagAutonumber;
  }
  c.fixedOffset = width == 0 ? 0 : out.fixedSize;
  out.fixedSize = static_cast<std::uint16_t>(out.fixedSize + width);
  c.length = static_cast<std::uint16_t>(width == 0 ? 1 : width);
}

void placeVariable(ColumnLayout& c, TableLayout& out, const std::string& where) {
  const ColumnDesign& design = c.design;
  c.varIndex = out.varColumns++;
  if (design.type == format::kTypeText || design.type == format::kTypeBinary) {
    bool text = design.type == format::kTypeText;
    unsigned limit = text || !out.system ? 255 : 510;  // the catalog's SID columns hold 510
    if (design.size < 1 || design.size > limit) refuse(where + " needs a size of 1 to 255.");
    c.length = static_cast<std::uint16_t>(text ? design.size * 2 : design.size);
  }
  if ((design.type == format::kTypeText || design.type == format::kTypeMemo) &&
      design.unicodeCompression) {
    c.extraFlags = format::kColExtraCompressedUnicode;
  }
}

// `autonumbers` counts the AutoNumber columns laid out so far.
void layoutColumn(const ColumnDesign& design, const std::string& table, int& autonumbers,
                  TableLayout& out) {
  checkName(design.name, "A column of " + table);
  const std::string where = "Column " + table + "." + asciiName(design.name);
  if (out.column(design.name)) refuse(where + " is there twice.");
  ColumnLayout c;
  c.design = design;
  c.number = static_cast<std::uint16_t>(out.columns.size());
  int width = fixedWidth(design.type);
  if (width == -2) refuse(where + " has a type the creator does not make.");
  if (design.autonumber) {
    if (design.type != format::kTypeLong && design.type != format::kTypeGuid) {
      refuse(where + ": only a Long or Replication ID column can be an AutoNumber.");
    }
    if (++autonumbers > 1) refuse("The table " + table + " has more than one AutoNumber column.");
  }
  c.flags = 0x02;
  if (out.system) c.flags |= 0x10;
  if (width >= 0) {
    placeFixed(c, width, out);
  } else {
    placeVariable(c, out, where);
  }
  if (design.type == format::kTypeNumeric &&
      (design.precision < 1 || design.precision > 28 || design.scale > design.precision)) {
    refuse(where + " needs a precision of 1 to 28 and a scale no larger.");
  }
  out.columns.push_back(c);
}

// One real and one logical index per design; `primary` says whether a primary key came before.
void layoutIndex(const IndexDesign& design, const std::string& table, bool& primary,
                 TableLayout& out) {
  checkName(design.name, "An index of " + table);
  const std::string where = "Index " + table + "." + asciiName(design.name);
  for (const auto& l : out.logicalIndexes) {
    if (sameName(l.name, design.name)) refuse(where + " is there twice.");
  }
  if (design.columns.empty() || design.columns.size() > format::kRealIndexColumnSlots) {
    refuse(where + " needs 1 to 10 columns.");
  }
  RealIndexLayout real;
  for (const IndexColumn& ic : design.columns) {
    const ColumnLayout* c = out.column(ic.column);
    if (!c) refuse(where + " names the column " + asciiName(ic.column) + ", which the table lacks.");
    if (!out.system && !keyEncodable(readerColumn(*c), ic.ascending)) {
      refuse(where + " cannot be made over column " + asciiName(ic.column) +
             (ic.ascending ? " (its type cannot be indexed)." : " (descending on this type)."));
    }
    real.columns.emplace_back(c->number, ic.ascending);
  }
  if (design.primaryKey) {
    if (primary) refuse("The table " + table + " has more than one primary key.");
    primary = true;
    real.flags |= format::kIndexUnique | format::kIndexRequired;
  }
  if (design.unique) real.flags |= format::kIndexUnique;
  if (design.ignoreNulls) real.flags |= format::kIndexIgnoreNulls;
  if (design.required) real.flags |= format::kIndexRequired;
  LogicalIndexLayout logical;
  logical.name = design.name;
  logical.number = static_cast<std::uint32_t>(out.logicalIndexes.size());
  logical.realIndex = static_cast<std::uint32_t>(out.realIndexes.size());
  logical.type = design.primaryKey ? format::kLogicalIndexPrimaryKey : 0;
  out.realIndexes.push_back(real);
  out.logicalIndexes.push_back(logical);
}

}  // namespace

TableLayout layoutTable(const std::u16string& name, const std::vector<ColumnDesign>& columns,
                        const std::vector<IndexDesign>& indexes, bool system) {
  checkName(name, "The table");
  const std::string table = asciiName(name);
  TableLayout out;
  out.name = name;
  out.system = system;
  if (columns.empty() || columns.size() > 255) {
    refuse("The table " + table + " needs 1 to 255 columns.");
  }
  int autonumbers = 0;
  for (const ColumnDesign& design : columns) layoutColumn(design, table, autonumbers, out);
  bool primary = false;
  for (const IndexDesign& design : indexes) layoutIndex(design, table, primary, out);
  if (out.realIndexes.size() > format::kMaxRealIndexes) {
    refuse("The table " + table + " has more than 32 indexes.");
  }
  return out;
}

}  // namespace lorvanta::jet::create
