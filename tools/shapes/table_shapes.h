// Ready-made table shapes with generated rows, for the demo, the tests and the
// benchmarks: the reference table tblTabel and a table of every common type.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jet/create/design.h"

namespace lorvanta::jet::create {

// KdTab TEXT(2), KdRec TEXT(5), Uraian TEXT(100), Singkat TEXT(20), primary key
// (KdTab, KdRec). Rows: kinds "01", "02", ... with codes "1", "2", ..., every
// pair unique and never 06/455 (the row the registration adds).
TableDesign referenceTable(const std::u16string& name, std::uint64_t rows);

// ID AutoNumber primary key, text, memo, byte, integer, long, yes/no, date/time,
// double and currency columns with Required, AllowZeroLength and DefaultValue
// set on some, a unique index and a two-column plain index.
TableDesign allTypesTable(const std::u16string& name, std::uint64_t rows);

// tblTabel as administrators extend it: a Replication ID AutoNumber primary
// key; Date/Time, Decimal, Currency, Single, Double, Yes/No, Integer, Byte and
// text columns whose defaults are literals and constant expressions; column
// and table validation rules with their texts; ascending and descending
// indexes over every one of those types.
TableDesign designsTable(const std::u16string& name, std::uint64_t rows);

// Nomor Long and three TEXT(255) columns of uncompressed text, no index: two
// rows fill a page. For growing test files.
TableDesign fillerTable(const std::u16string& name, std::uint64_t rows);

// The generated row `i` (0-based) of referenceTable, as four texts.
std::vector<std::u16string> referenceRow(std::uint64_t i, std::uint64_t rows);

std::vector<std::string> shapeNames();
// Throws JetError(Unsupported) for an unknown shape.
TableDesign shapeTable(const std::string& shape, const std::u16string& name, std::uint64_t rows);

}  // namespace lorvanta::jet::create
