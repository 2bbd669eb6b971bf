// The OLE DB connection string: built by the registration, read back by the
// Linux engine adapter. Values holding ';' or a quote are quoted so that no
// folder text can change another keyword; so is a value that begins or ends
// with a blank, which OLE DB would otherwise drop, or begins with '=', which
// would read as part of the keyword. A quoted value goes in single quotes when
// it holds '"' but no '\'', else in double quotes with each '"' doubled. Every
// other value goes in exactly as it is.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace lorvanta {

// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<folder>\dbQOR.mdb;Jet OLEDB:Database Password=<password>;"
std::u16string buildConnectionString(const std::u16string& targetFolder,
                                     const std::u16string& password);

// Keyword/value pairs in order, repeated keywords included, keywords as
// written (OLE DB compares them without regard to case). Throws DatabaseError
// (naming the position, never a value) when malformed.
std::vector<std::pair<std::u16string, std::u16string>> parseConnectionString(
    const std::u16string& connectionString);

}  // namespace lorvanta
