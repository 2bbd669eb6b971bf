/*
 * Builds table designs together with generators that produce their rows on demand. Each builder
 * fills a TableDesign with columns, indexes and rules, then stores a lambda that writes one row
 * per call and returns false once the requested count is reached. Values depend only on the row
 * number, and in places the row total, so the same request gives the same data. Rows are
 * positional: a lambda must emit values in the order of the design's columns. The designs shape is
 * layered on the reference shape and wraps its generator, and shapeTable picks a builder by name.
 */
#include "shapes/table_shapes.h"

#include <cmath>

#include "jet/base/decimal.h"
#include "jet/base/error.h"

namespace lorvanta::jet::create {

namespace {

// Turns each byte into one UTF-16 unit without decoding, so it suits ASCII only; accented text
// must be written as u"" literals.
std::u16string widen(const std::string& s) { return {s.begin(), s.end()}; }

std::string twoDigits(std::uint64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The first text starts Uraian and the second starts Singkat; referenceRow cycles through the
// pairs by row number.
const char* const kDocuments[][2] = {
    {"Surat Pemberitahuan Tahunan", "SPT"},   {"Bukti Potong PPh 21", "BP21"},
    {"Faktur Pajak Keluaran", "FPK"},         {"Nota Retur", "NR"},
    {"Surat Tagihan Pajak", "STP"},           {"Surat Ketetapan Pajak", "SKP"},
    {"Bukti Penerimaan Negara", "BPN"},       {"Surat Keterangan Fiskal", "SKF"},
    {"Pemberitahuan Impor Barang", "PIB"},    {"Surat Setoran Bea Cukai", "SSBC"},
    {"Daftar Nominatif", "DN"},               {"Laporan Keuangan", "LK"},
};
constexpr std::uint64_t kDocumentCount = sizeof kDocuments / sizeof kDocuments[0];

ColumnDesign text(const char16_t* name, std::uint16_t size, bool required = false) {
  ColumnDesign c;
  c.name = name;
  c.type = format::kTypeText;
  c.size = size;
  c.required = required;
  return c;
}

ColumnDesign of(const char16_t* name, format::ColumnType type) {
  ColumnDesign c;
  c.name = name;
  c.type = type;
  return c;
}

// Changes only the type tag. The payload is neither converted nor range-checked, so callers must
// keep it within the target type.
Value typed(Value v, format::ColumnType type) {
  v.type = type;
  return v;
}

}  // namespace

// Rows go round the kinds first, then move to the next code. With 20 rows there are 9 kinds, so i
// = 10 gives kind "02", code "2" and the texts "Daftar Nominatif 02/2" and "DN-2".
std::vector<std::u16string> referenceRow(std::uint64_t i, std::uint64_t rows) {
  // Enough kinds that no code needs more than five digits.
  std::uint64_t kinds = std::max<std::uint64_t>(9, (rows + 99998) / 99999);
  std::string kind = twoDigits(1 + i % kinds);
  std::string code = std::to_string(1 + i / kinds);
  // Avoids the reserved pair 06/455, reached at i = 4091 with 9 kinds. "0455" still fits KdRec and
  // stays unique, since no other code has a leading zero.
  if (kind == "06" && code == "455") code = "0455";
  const auto& doc = kDocuments[i % kDocumentCount];
  return {widen(kind), widen(code), widen(std::string(doc[0]) + " " + kind + "/" + code),
          widen(std::string(doc[1]) + "-" + code)};
}

TableDesign referenceTable(const std::u16string& name, std::uint64_t rows) {
  // KdTab has two characters, so 99 kinds of 99999 codes is the limit. One row more would need a
  // hundredth kind.
  if (rows > 99 * 99999ull) throwError(ErrorKind::Unsupported, "tblTabel holds at most 9899901 generated rows.");
  TableDesign t;
  t.name = name;
  t.columns = {text(u"KdTab", 2), text(u"KdRec", 5), text(u"Uraian", 100), text(u"Singkat", 20)};
  t.indexes = {{u"PrimaryKey", {{u"KdTab", true}, {u"KdRec", true}}, true}};
  // The counter lives in the lambda, so the source runs through once. At the end it returns false
  // and leaves out untouched.
  t.rows = [rows, i = std::uint64_t{0}](Row& out) mutable {
    if (i == rows) return false;
    auto values = referenceRow(i++, rows);
    out.clear();
    for (auto& v : values) out.push_back(textValue(std::move(v)));
    return true;
  };
  return t;
}

TableDesign allTypesTable(const std::u16string& name, std::uint64_t rows) {
  TableDesign t;
  t.name = name;
  ColumnDesign id = of(u"ID", format::kTypeLong);
  id.autonumber = true;
  ColumnDesign kode = text(u"Kode", 10, true);
  ColumnDesign nama = text(u"Nama", 50);
  // Zero length must be allowed because the generator writes "" here, as in row 4, which is
  // distinct from Null.
  nama.allowZeroLength = true;
  ColumnDesign catatan = of(u"Catatan", format::kTypeMemo);
  catatan.allowZeroLength = true;
  ColumnDesign status = text(u"Status", 1);
  status.defaultValue = u"\"A\"";
  ColumnDesign nilai = of(u"Nilai", format::kTypeLong);
  nilai.defaultValue = u"0";
  ColumnDesign aktif = of(u"Aktif", format::kTypeBoolean);
  aktif.defaultValue = u"Yes";
  ColumnDesign tanggal = of(u"Tanggal", format::kTypeDateTime);
  tanggal.defaultValue = u"Date()";
  t.columns = {id, kode, nama, catatan, status, of(u"Jumlah", format::kTypeByte),
               of(u"Urutan", format::kTypeInteger), nilai, aktif, tanggal,
               of(u"Harga", format::kTypeDouble), of(u"Biaya", format::kTypeCurrency)};
  t.indexes = {{u"PrimaryKey", {{u"ID", true}}, true},
               {u"Kode", {{u"Kode", true}}, false, true},
               {u"NamaTanggal", {{u"Nama", true}, {u"Tanggal", true}}},
               {u"Nilai", {{u"Nilai", false}}, false, false, true}};
  t.rows = [rows, i = std::uint64_t{0}](Row& out) mutable {
    if (i == rows) return false;
    std::uint64_t n = i++;
    // True for rows 3, 10, 17 and so on. Kode and Aktif are still filled, as they are set outside
    // the branch.
    bool gaps = n % 7 == 3;  // some rows leave the optional columns Null
    // Starts with twelve Nulls, one per column, so an unset index stays Null. Index 0 is the
    // autonumber ID and is left that way.
    out.assign(12, nullValue());
    // Adding 100000 to a distinct n keeps Kode unique for its unique index: row 0 is "K100000".
    out[1] = textValue(widen("K" + std::to_string(100000 + n)));
    if (!gaps) {
      // Accents the insert can key exactly (the name is indexed).
      static const char16_t* const names[] = {u"Ani", u"Budi Santoso", u"Citra", u"D'Arcy-José",
                                              u"", u"Zoé", u"Ångström", u"Straße"};
      out[2] = textValue(names[n % 8]);
      std::u16string note;
      for (std::uint64_t k = 0; k < (n % 5) * 40; ++k) note += static_cast<char16_t>(u'a' + k % 26);
      // Row 4 of every five gets a 3001-character memo ending in a letter outside Latin-1; the
      // others get 0, 40, 80 or 120 letters.
      out[3] = textValue(n % 5 == 4 ? std::u16string(3000, u'x') + u"ĉ" : note);
      out[4] = textValue(n % 2 ? u"A" : u"B");
      out[5] = typed(integerValue(static_cast<std::int64_t>(n % 256)), format::kTypeByte);
      // The cast comes before the subtraction so the result can be negative: -30000 to 29999,
      // within 16 bits.
      out[6] = typed(integerValue(static_cast<std::int64_t>(n % 60000) - 30000), format::kTypeInteger);
      out[7] = typed(integerValue(static_cast<std::int64_t>(n * 7919 % 2000001) - 1000000), format::kTypeLong);
      out[9] = typed(realValue(36526.0 + static_cast<double>(n % 9000) + 0.25), format::kTypeDateTime);
      out[10] = typed(realValue(static_cast<double>(n) * 1.5 - 100.125), format::kTypeDouble);
      // Currency is an integer count of ten-thousandths, so row 1 holds -37655, meaning -3.7655.
      out[11] = typed(integerValue(static_cast<std::int64_t>(n) * 12345 - 50000), format::kTypeCurrency);
    }
    out[8] = typed(integerValue(n % 3 == 0 ? 1 : 0), format::kTypeBoolean);
    return true;
  };
  return t;
}

// Each text column repeats one Cyrillic letter from U+0430 to U+044F, chosen by (n + c) % 32, so
// neighbouring columns and rows differ.
TableDesign fillerTable(const std::u16string& name, std::uint64_t rows) {
  TableDesign t;
  t.name = name;
  t.columns = {of(u"Nomor", format::kTypeLong), text(u"Isi1", 255), text(u"Isi2", 255), text(u"Isi3", 255)};
  t.rows = [rows, i = std::uint64_t{0}](Row& out) mutable {
    if (i == rows) return false;
    const std::uint64_t n = i++;
    out = {typed(integerValue(static_cast<std::int64_t>(n)), format::kTypeLong)};
    // Cyrillic is not compressed: three full columns make two rows a page.
    for (int c = 0; c < 3; ++c) out.push_back(textValue(std::u16string(255, static_cast<char16_t>(u'\u0430' + (n + c) % 32))));
    return true;
  };
  return t;
}

namespace {

// Spreads n over 16 bytes by taking overlapping slices of a product. The slices cover its low 36
// bits and the multiplier is odd, so different n below 2^36 give different values, as the primary
// key needs.
Value guidValue(std::uint64_t n) {
  Value v;
  v.type = format::kTypeGuid;
  v.null = false;
  v.bytes.resize(16);
  for (int k = 0; k < 16; ++k) v.bytes[k] = static_cast<std::uint8_t>((n * 2654435761u) >> (k % 8 * 4) ^ (k * 37));
  return v;
}

// Stores sign and magnitude apart: -3766 becomes negative, 3766, scale 2, or -37.66. The scale
// must match that of the Nilai column.
Value decimalValue(std::int64_t hundredths) {
  Value v;
  v.type = format::kTypeNumeric;
  v.null = false;
  v.scale = 2;
  Decimal d;
  d.negative = hundredths < 0;
  d.magnitude = static_cast<unsigned __int128>(hundredths < 0 ? -hundredths : hundredths);
  d.scale = 2;
  v.bytes = decimalToRow(d);
  return v;
}

}  // namespace

TableDesign designsTable(const std::u16string& name, std::uint64_t rows) {
  // Brings in the four reference columns and the row limit; the new columns follow them.
  TableDesign t = referenceTable(name, rows);
  t.indexes.clear();
  ColumnDesign id = of(u"ID", format::kTypeGuid);
  id.autonumber = true;
  ColumnDesign tanggal = of(u"Tanggal", format::kTypeDateTime);
  tanggal.defaultValue = u"#1/31/2020#";
  ColumnDesign nilai = of(u"Nilai", format::kTypeNumeric);
  nilai.precision = 10;
  nilai.scale = 2;
  nilai.defaultValue = u"=1+2";
  nilai.validationRule = u">=-1000";
  ColumnDesign harga = of(u"Harga", format::kTypeCurrency);
  harga.defaultValue = u"-5";
  harga.validationRule = u"Between -100 And 1000000";
  harga.validationText = u"Harga di luar batas";
  ColumnDesign berat = of(u"Berat", format::kTypeSingle);
  berat.defaultValue = u"2.5E1";
  ColumnDesign rasio = of(u"Rasio", format::kTypeDouble);
  rasio.defaultValue = u"10/4";
  ColumnDesign aktif = of(u"Aktif", format::kTypeBoolean);
  aktif.defaultValue = u"True";
  ColumnDesign urut = of(u"Urut", format::kTypeInteger);
  urut.defaultValue = u"7 \\ 2";
  urut.validationRule = u"Is Null Or (>=0 And <=1000)";
  ColumnDesign jumlah = of(u"Jumlah", format::kTypeByte);
  // Evaluates to 1, as 3 Mod 2 is 1, times -1, plus 2.
  jumlah.defaultValue = u"(3 Mod 2) * -1 + 2";
  ColumnDesign catatan = text(u"Catatan", 20);
  // A doubled quote inside a quoted text is one quote, so the default is ABC"D, which also meets
  // the Like rule below.
  catatan.defaultValue = u"\"A\" & 'B' & \"C\"\"D\"";
  catatan.validationRule = u"Like \"A*\" Or Is Null";
  ColumnDesign status = text(u"Status", 1);
  status.defaultValue = u"'A'";
  status.validationRule = u"In (\"A\",\"B\")";
  status.validationText = u"Status harus A atau B";
  for (const ColumnDesign& c : {id, tanggal, nilai, harga, berat, rasio, aktif, urut, jumlah, catatan, status}) {
    t.columns.push_back(c);
  }
  // And binds tighter than Or, so a Null Tanggal passes on its own, and the length of KdTab
  // matters only when a date is present.
  t.validationRule = u"[Tanggal] Is Null Or [Tanggal]>#1/1/1800# And Len([KdTab])=2";
  t.validationText = u"Tanggal sebelum 1800";
  t.indexes = {{u"PrimaryKey", {{u"ID", true}}, true},
               {u"KdTabKdRec", {{u"KdTab", true}, {u"KdRec", false}}, false, true},
               {u"Tanggal", {{u"Tanggal", false}}},
               {u"NilaiHarga", {{u"Nilai", true}, {u"Harga", false}}},
               {u"Berat", {{u"Berat", false}}},
               {u"RasioAktif", {{u"Rasio", true}, {u"Aktif", false}}},
               {u"UrutJumlah", {{u"Urut", false}, {u"Jumlah", false}}},
               {u"Uraian", {{u"Uraian", false}}},
               {u"StatusJumlah", {{u"Status", true}, {u"Jumlah", false}}}};
  // The reference source must be taken before t.rows is replaced, since the new lambda draws the
  // first four values from it.
  RowSource reference = t.rows;
  t.rows = [reference, i = std::uint64_t{0}](Row& out) mutable {
    // This call clears out and writes four values, so the pushes below must follow the order of
    // the columns appended above.
    if (!reference(out)) return false;
    const std::uint64_t n = i++;
    const auto k = static_cast<std::int64_t>(n);
    const bool gaps = n % 5 == 2;
    out.push_back(guidValue(n + 1));
    out.push_back(gaps ? nullValue() : typed(realValue(k % 3 == 0 ? 0.25 + k : 40000.5 + k * 3), format::kTypeDateTime));
    out.push_back(decimalValue(k * 1234 - 5000 * (k % 2)));
    // Runs from -750000 to 750000 ten-thousandths, or -75 to 75, inside the Between rule for
    // Harga.
    out.push_back(gaps ? nullValue() : typed(integerValue((k % 7 - 3) * 250000), format::kTypeCurrency));
    out.push_back(typed(realValue(k % 4 == 0 ? -0.5 * (k + 1) : 0.25 * k), format::kTypeSingle));
    out.push_back(typed(realValue(k % 3 == 0 ? -1000.5 * (k + 1) : k * 1.125), format::kTypeDouble));
    out.push_back(typed(integerValue(k % 2), format::kTypeBoolean));
    // The remainder by 1001 keeps Urut at 0 to 1000, exactly the range its rule accepts; the gap
    // rows rely on its Is Null part.
    out.push_back(gaps ? nullValue() : typed(integerValue(k * 37 % 1001), format::kTypeInteger));
    out.push_back(typed(integerValue(k * 91 % 256), format::kTypeByte));
    out.push_back(gaps ? nullValue() : textValue(u"A" + widen(std::to_string(n))));
    out.push_back(textValue(n % 3 ? u"A" : u"B"));
    return true;
  };
  return t;
}

std::vector<std::string> shapeNames() { return {"tblTabel", "all-types", "filler", "designs"}; }

// Matches names exactly, case included. A new shape needs a branch here, an entry in shapeNames
// and a mention in the error text.
TableDesign shapeTable(const std::string& shape, const std::u16string& name, std::uint64_t rows) {
  if (shape == "tblTabel") return referenceTable(name, rows);
  if (shape == "all-types") return allTypesTable(name, rows);
  if (shape == "filler") return fillerTable(name, rows);
  if (shape == "designs") return designsTable(name, rows);
  throwError(ErrorKind::Unsupported, "Unknown table shape \"" + shape + "\" (tblTabel, all-types, filler or designs).");
}

}  // namespace lorvanta::jet::create
