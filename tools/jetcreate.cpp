// jetcreate: makes Jet 4 databases from a short description.
//
//   jetcreate create FILE [--password TEXT] [--date YYYY-MM-DD] [--access-maps] [--encode KEY]
//             (--table NAME [--shape tblTabel|all-types|filler|designs] [--rows N])...
//   jetcreate grow FILE [--password TEXT] --table NAME [--slide-global-map]
//             (--to-mb N | --rows N | --fill-for-registration)
//
// create: each --table starts a table; --shape and --rows apply to the last
// one. The shape defaults to tblTabel. The file must not exist yet.
// --access-maps lays the maps out as Access does (all inline, page 1 too).
// --encode KEY (up to 8 hex digits, not 0) encodes the file as Access's "Encode
// Database" does, with that database key; grow keeps a file's encoding.
// grow: adds generated rows to a table of an existing file through the
// engine's insert: until the file holds N MiB, N rows, or (tblTabel) until
// the registration's row would need a new data page and a new key page.
// --slide-global-map (with --to-mb) keeps page 1's map an inline row whose
// window slides forward, as another widespread writer grows files.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "jet/base/error.h"
#include "jet/create/create_database.h"
#include "jet/create/create_database_file.h"
#include "jet/create/create_grow.h"
#include "shapes/table_shapes.h"

namespace {

using namespace lorvanta::jet;

int usage() {
  std::cerr << "usage: jetcreate create FILE [--password TEXT] [--date YYYY-MM-DD] [--access-maps] [--encode KEY]\n"
               "                 (--table NAME [--shape tblTabel|all-types|filler|designs] [--rows N])...\n"
               "       jetcreate grow FILE [--password TEXT] --table NAME [--slide-global-map]\n"
               "                 (--to-mb N | --rows N | --fill-for-registration)\n";
  return 2;
}

bool parseCount(const std::string& flag, const std::string& v, std::uint64_t& out) {
  char* end = nullptr;
  out = std::strtoull(v.c_str(), &end, 10);
  if (v.empty() || *end != '\0') {
    std::cerr << "jetcreate: " << flag << " wants a number, not " << v << "\n";
    return false;
  }
  return true;
}

std::u16string widen(const std::string& s) {
  // Arguments are UTF-8; names and passwords here are kept to one UTF-16 unit per character.
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra) cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    i += 1 + extra;
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// Days since 1899-12-30 for a date given as YYYY-MM-DD (noon, so no time zone moves it).
bool parseDate(const std::string& s, double& out) {
  int y, m, d;
  if (std::sscanf(s.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3 || m < 1 || m > 12 || d < 1 || d > 31) {
    return false;
  }
  // Days from civil (proleptic Gregorian).
  y -= m <= 2;
  int era = (y >= 0 ? y : y - 399) / 400;
  int yoe = y - era * 400;
  int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  long days = static_cast<long>(era) * 146097 + doe - 719468;  // since 1970-01-01
  out = static_cast<double>(days) + 25569.0 + 0.5;
  return true;
}

struct TableArgs {
  std::string name, shape = "tblTabel";
  std::uint64_t rows = 0;
};

int grow(const std::vector<std::string>& args) {
  const std::string file = args[1];
  std::u16string password, table;
  std::string mode;
  std::uint64_t amount = 0;
  create::GlobalMapGrowth growth = create::GlobalMapGrowth::Lengthen;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--fill-for-registration") {
      mode = a;
      continue;
    }
    if (a == "--slide-global-map") {
      growth = create::GlobalMapGrowth::Slide;
      continue;
    }
    if (i + 1 >= args.size()) return usage();
    const std::string& v = args[++i];
    if (a == "--password") password = widen(v);
    else if (a == "--table") table = widen(v);
    else if (a == "--to-mb" || a == "--rows") {
      mode = a;
      if (!parseCount(a, v, amount)) return 2;
    } else return usage();
  }
  if (table.empty() || mode.empty()) return usage();
  try {
    std::uint64_t rows = 0;
    if (mode == "--to-mb") rows = create::growToSize(file, password, table, amount << 20, growth);
    else if (mode == "--rows") rows = create::growRows(file, password, table, amount);
    else rows = create::fillForRegistration(file, password, table);
    std::cout << "Added " << rows << " rows; " << file << " holds " << std::filesystem::file_size(file) << " bytes\n";
  } catch (const JetError& e) {
    std::cerr << "jetcreate: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "grow") return grow(args);
  if (args.size() < 2 || args[0] != "create") return usage();
  std::string file = args[1];
  create::DatabaseDesign design;
  std::vector<TableArgs> tables;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--access-maps") {
      design.accessMaps = true;
      continue;
    }
    if (i + 1 >= args.size()) return usage();
    const std::string& v = args[++i];
    if (a == "--password") {
      design.password = widen(v);
    } else if (a == "--date") {
      double date;
      if (!parseDate(v, date)) {
        std::cerr << "jetcreate: --date wants YYYY-MM-DD, not " << v << "\n";
        return 2;
      }
      design.creationDate = date;
    } else if (a == "--encode") {
      const bool hex = !v.empty() && v.size() <= 8 &&
                       std::all_of(v.begin(), v.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
      const unsigned long key = hex ? std::strtoul(v.c_str(), nullptr, 16) : 0;
      if (key == 0) {
        std::cerr << "jetcreate: --encode wants a non-zero database key of up to 8 hex digits, not " << v << "\n";
        return 2;
      }
      design.databaseKey = static_cast<std::uint32_t>(key);
    } else if (a == "--table") {
      tables.push_back({v});
    } else if ((a == "--shape" || a == "--rows") && !tables.empty()) {
      if (a == "--shape") {
        tables.back().shape = v;
      } else {
        char* end = nullptr;
        tables.back().rows = std::strtoull(v.c_str(), &end, 10);
        if (v.empty() || *end != '\0') {
          std::cerr << "jetcreate: --rows wants a number, not " << v << "\n";
          return 2;
        }
      }
    } else {
      return usage();
    }
  }
  try {
    for (const TableArgs& t : tables) {
      design.tables.push_back(create::shapeTable(t.shape, widen(t.name), t.rows));
    }
    create::createDatabase(file, design);
  } catch (const JetError& e) {
    std::cerr << "jetcreate: " << e.what() << "\n";
    return 1;
  }
  std::cout << "Created " << file << "\n";
  return 0;
}
