// The OLE DB connection string: built by the registration, read back by the
// Linux engine adapter. Values holding ';' or a quote are quoted so that no
// folder text can change another keyword.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace lorvanta {

// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<folder>\dbQOR.mdb;Jet OLEDB:Database Password=<password>;"
std::u16string buildConnectionString(const std::u16string& targetFolder,
                                     const std::u16string& password);

// Keyword/value pairs in order. Throws DatabaseError (naming no value) when malformed.
std::vector<std::pair<std::u16string, std::u16string>> parseConnectionString(
    const std::u16string& connectionString);

}  // namespace lorvanta
