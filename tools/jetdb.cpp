// jetdb: look inside a Jet 4 database with the engine the program uses.
//
//   jetdb FILE tables                 user tables (--system: all)
//   jetdb FILE columns TABLE          columns, column rules and indexes
//   jetdb FILE query "SELECT ..."     matching rows (--scan / --index to force a way)
//   jetdb FILE verify [TABLE]         the consistency check (whole file: and page allocation)
//
// The password comes from the environment variable JETDB_PASSWORD or from the
// first line of --password-file FILE, never from the command line (where other
// users could see it). Page counters are printed after every command.
//
// The file is opened for reading through the engine's door: a journal of an
// interrupted update beside it is applied first where the file may be
// written (and refused where it may not), and what was found is said on
// standard error before the command runs.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "common/utf16.h"
#include "jet/base/error.h"
#include "jet/base/format.h"
#include "jet/operation/database.h"
#include "jet/operation/query.h"
#include "jet/operation/verify.h"
#include "jet/operation/verify_whole_file.h"
#include "jet/page/pager.h"
#include "jet/structure/column_type.h"
#include "jet/structure/row.h"
#include "jet/structure/value_format.h"

using namespace lorvanta;
using namespace lorvanta::jet;

namespace {

// Returns 2 so that main can return the call itself; 1 is kept for engine errors and a failed
// verify.
int usage() {
  std::cerr << "usage: jetdb FILE [--password-file F] [--system] [--scan|--index] COMMAND ...\n"
               "  tables | columns TABLE | query SQL | verify [TABLE]\n"
               "  password: JETDB_PASSWORD or --password-file\n";
  return 2;
}

// The counts run from the opening of the file, except after a query, where printQuery has reset
// them. The last figure is the file's size in pages.
void printCounters(Database& db) {
  const auto& c = db.pager().counters();
  std::cout << "pages: " << c.pageFetches << " fetched, " << c.pagesRead << " read, "
            << c.pagesWritten << " written, " << db.pager().pageCount() << " in file\n";
}

void reportJournals(const JournalVerdict& journal) {
  switch (journal.outcome) {
    case RecoveryOutcome::RolledBack:
      std::cerr << "jetdb: '" << journal.journal.shown
                << "' held an interrupted update; it was undone: the file is as it was before that update\n";
      break;
    case RecoveryOutcome::Discarded:
      std::cerr << "jetdb: '" << journal.journal.shown
                << "' held an update that never reached the file; it was deleted\n";
      break;
    case RecoveryOutcome::SetAside:
      std::cerr << "jetdb: " << journal.reason << "\n";
      break;
    case RecoveryOutcome::NoJournal:
      break;
  }
  for (const FileName& setAside : journal.setAside) {
    if (journal.setAsideNow() && setAside.host == journal.journal.host) continue;
    std::cerr << "jetdb: '" << setAside.shown
              << "' is the journal of an update that was interrupted and not undone; the file may hold part of it\n";
  }
}

void printColumns(Database& db, const std::string& name) {
  Table t = db.table(fromUtf8(name));
  std::cout << "table " << toUtf8(t.entry.name) << ": definition page " << t.def.page << ", "
            << t.def.rowCount << " rows (recorded), last autonumber " << t.def.lastAutonumber << "\n";
  for (const auto& c : t.def.columns) {
    // Rules such as required or the default value are asked of the table, since they are not read
    // from the column definition itself.
    ColumnRules rules = t.rulesFor(c);
    std::cout << "  " << c.number << " " << toUtf8(c.name) << " " << columnTypeName(c.type);
    // The length is in bytes and Jet 4 counts two per character, so a length of 100 prints as 50.
    if (c.type == format::kTypeText) std::cout << "(" << c.length / 2 << ")";
    if (c.autonumber()) std::cout << " autonumber";
    if (rules.required) std::cout << " required";
    if (!rules.allowZeroLength && c.isText()) std::cout << " no-zero-length";
    if (rules.defaultValue) std::cout << " default " << toUtf8(*rules.defaultValue);
    if (rules.validationRule) std::cout << " rule " << toUtf8(*rules.validationRule);
    std::cout << "\n";
  }
  for (const auto& r : t.def.realIndexes) {
    std::cout << "  index " << r.number << " (";
    for (std::size_t i = 0; i < r.columns.size(); ++i) {
      // An index refers to its columns by number and not by position, hence the lookup.
      const Column* c = t.def.columnByNumber(r.columns[i].columnNumber);
      std::cout << (i ? ", " : "") << toUtf8(c->name) << (r.columns[i].ascending ? "" : " desc");
    }
    std::cout << ") root page " << r.rootPage << (r.primaryKey ? " primary" : "")
              << (r.unique() ? " unique" : "") << (r.ignoreNulls() ? " ignore-nulls" : "") << ":";
    // Several logical indexes can share one real index, so its line ends with the name of each one
    // that points to it.
    for (const auto& l : t.def.logicalIndexes) {
      if (l.realIndex == r.number) std::cout << " " << toUtf8(l.name);
    }
    std::cout << "\n";
  }
}

void printQuery(Database& db, const std::string& sql, QueryPlan plan) {
  SelectQuery q = parseQuery(fromUtf8(sql));
  // Reset after the file is open, so the counters show what the query cost, including the reading
  // of the rows printed below, and not the cost of opening. This makes runs with --scan and
  // --index comparable.
  db.pager().resetCounters();
  QueryResult r = runQuery(db, q, plan);
  std::cout << r.rows.size() << " row(s) by " << r.method << "\n";
  // The result holds only the places of the rows; their contents are fetched here, one at a time.
  for (const auto& loc : r.rows) {
    auto row = rowAt(db.pager(), r.table.def, loc);
    // A place that yields no row is passed over, so fewer lines may appear than the count above
    // says.
    if (!row) continue;
    Row values = decodeRow(db.pager(), r.table.def, *row, LongValues::Read);
    std::cout << "  [" << loc.page << ":" << int(loc.row) << "]";
    // Relies on decodeRow giving the values in the order of the definition's columns.
    for (std::size_t i = 0; i < values.size(); ++i) {
      std::cout << " " << toUtf8(r.table.def.columns[i].name) << "=" << formatValue(values[i]);
    }
    std::cout << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::u16string password;
  if (const char* env = std::getenv("JETDB_PASSWORD")) password = fromUtf8(env);
  bool system = false;
  QueryPlan plan = QueryPlan::Automatic;
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--password-file" && i + 1 < args.size()) {
      std::ifstream in(args[++i]);
      std::string line;
      std::getline(in, line);
      password = fromUtf8(line);
    } else if (args[i] == "--system") {
      system = true;
    } else if (args[i] == "--scan") {
      plan = QueryPlan::Scan;
    } else if (args[i] == "--index") {
      plan = QueryPlan::Index;
    } else {
      rest.push_back(args[i]);
    }
  }
  if (rest.size() < 2) return usage();
  try {
    std::unique_ptr<Pager> pager = Pager::open(FileName(rest[0]), OpenMode::Read);
    reportJournals(pager->journal());
    auto db = Database::open(std::move(pager), password);
    const std::string& command = rest[1];
    if (command == "tables") {
      for (const auto& e : db->catalog().tables(system)) {
        std::cout << toUtf8(e.name) << "\t(definition page " << e.tableDefPage() << ")\n";
      }
    } else if (command == "columns" && rest.size() == 3) {
      printColumns(*db, rest[2]);
    } else if (command == "query" && rest.size() == 3) {
      printQuery(*db, rest[2], plan);
    } else if (command == "verify") {
      VerifyReport r;
      if (rest.size() == 3) {
        r = verifyTable(*db, fromUtf8(rest[2]));
      } else {
        // Pages owned twice or marked free belong to no single table.
        CheckProgress quiet;
        WholeFileReport whole = verifyWholeFile(*db, quiet);
        r = std::move(whole.tables);
        r.problems.insert(r.problems.end(), whole.allocation.problems.begin(), whole.allocation.problems.end());
      }
      for (const auto& p : r.problems) std::cout << "problem: " << p << "\n";
      std::cout << (r.ok() ? "ok" : "FAILED") << ", " << r.rows << " rows checked\n";
      printCounters(*db);
      return r.ok() ? 0 : 1;
    } else {
      return usage();
    }
    printCounters(*db);
  } catch (const JetError& e) {
    std::cerr << "jetdb: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
