// What the independent readers (mdbtools, mdb-reader, the format notes'
// checkers) see in a file the engine created, in one canonical text form:
// one row a line, fields joined by tabs, \N for Null.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "jet/create/design.h"

namespace lorvanta::jet::testing {

struct CommandResult {
  int status = -1;
  std::string output;  // stdout and stderr
};
CommandResult runCommand(const std::string& command);
std::string quoteArg(const std::string& s);

// A value as the canonical text (mdb-reader's forms: ISO dates, currency with
// four decimals, shortest doubles). `zeroLengthIsNull` models mdb-export.
std::string canonicalField(std::uint8_t type, const Value& v, bool zeroLengthIsNull = false);

// Every row of the source, canonical.
std::vector<std::string> expectedRows(const create::TableDesign& table, bool zeroLengthIsNull = false);

// mdb-export's rows, canonical (dates asked for in ISO form).
std::vector<std::string> mdbExportRows(const std::filesystem::path& file, const std::string& table,
                                       const create::TableDesign& shape);

// The lines read.mjs prints (beside mdb-reader, which scripts/install-deps installs).
std::filesystem::path mdbReaderDir();
std::vector<std::string> mdbReaderLines(const std::filesystem::path& file, const std::string& password);

}  // namespace lorvanta::jet::testing
