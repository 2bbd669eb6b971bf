// What the fuzzers and the regression test do with one hostile input: the
// engine must answer it or refuse it with a JetError, never crash, hang or
// throw anything else. Shared so that a committed crash input replays exactly
// the path that found it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace lorvanta::jet::hostile {

// Opens the bytes as a database (trying the passwords the seed files use),
// lists the tables and their columns, and answers the existence query by the
// index walk and by the scan.
void openAndQuery(std::span<const std::uint8_t> bytes);

// On a writable in-memory copy: the existence query, the consistency check
// of every table, then the row inserted into tblTabel. A refused insert must
// leave every byte as it was; an insert that goes ahead must leave a file
// that passes the checks and finds the row by index and by scan.
void insertAndVerify(std::span<const std::uint8_t> bytes);

}  // namespace lorvanta::jet::hostile
