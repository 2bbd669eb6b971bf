// Answers a SelectQuery: through an index when one covers the compared
// columns (a few page reads whatever the table's size), else by a scan.
// Text equality is Jet's General-order rule; every candidate row is checked
// against all conditions, so both ways give the same rows.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "jet/operation/database.h"
#include "jet/operation/query_parser.h"

namespace lorvanta::jet {

enum class QueryPlan { Automatic, Scan, Index };

struct QueryResult {
  Table table;
  std::vector<RowLocation> rows;  // matches, in index or page order
  std::string method;             // "scan" or "index <name>"
};

// Throws JetError(NotFound) for an unknown table or column, JetError(Query)
// for a comparison the engine cannot make. QueryPlan::Index falls back to a
// scan when no index covers the query. Stops after `limit` matches.
QueryResult runQuery(Database& db, const SelectQuery& query,
                     QueryPlan plan = QueryPlan::Automatic,
                     std::size_t limit = std::numeric_limits<std::size_t>::max());

// Whether a decoded value equals a query's text value under Jet's rules.
bool valueMatches(const Column& column, const Value& value, const std::u16string& text);

}  // namespace lorvanta::jet
