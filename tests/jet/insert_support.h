// Helpers of the insert tests: fixture copies in a target folder, and what
// readers no one here wrote (mdb-export, mdb-reader, the Python checkers)
// and the engine itself see in a file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/registration_row.h"
#include "common/utf16.h"
#include "fixtures.h"
#include "jet/operation/new_row.h"
#include "jet/operation/verify.h"
#include "jet/operation/verify_allocation.h"
#include "jet/structure/header.h"
#include "jet/structure/row.h"

namespace lorvanta::jet::testing {

// A fresh folder with the fixture (a name under fixtures/, or a full path)
// copied in as "dbQOR.mdb" (writable).
class TargetCopy {
 public:
  explicit TargetCopy(const std::filesystem::path& fixture) {
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("lorvanta-insert-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::copy_file(fixture.is_absolute() ? fixture : fixturesDir() / fixture, database());
    std::filesystem::permissions(database(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  ~TargetCopy() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path folder() const { return dir_; }
  std::filesystem::path database() const { return dir_ / "dbQOR.mdb"; }
  // Names in the folder besides the database (journal, lock file).
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      if (e.path().filename() != "dbQOR.mdb") names.push_back(e.path().filename().string());
    }
    return names;
  }

 private:
  std::filesystem::path dir_;
};

struct CommandResult {
  int status = -1;
  std::string out;
};

// Runs a command built from fixed texts and paths of the test; stderr merged.
inline CommandResult runCommand(const std::string& command) {
  CommandResult r;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return r;
}

inline std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The rows mdb-export prints (no header), sorted.
inline std::vector<std::string> exportedRows(const std::filesystem::path& file, const std::string& table) {
  CommandResult r = runCommand("mdb-export -H " + quoted(file) + " " + table);
  EXPECT_EQ(r.status, 0) << r.out;
  return lines(r.out);
}

// How many of those rows hold the text.
inline std::size_t exportedRowsHolding(const std::filesystem::path& file, const std::string& table,
                                       const std::string& needle) {
  std::size_t n = 0;
  for (const std::string& row : exportedRows(file, table)) n += row.find(needle) != std::string::npos;
  return n;
}

// The rows mdb-reader returns, one JSON object a line, sorted. Empty with a
// failure when mdb-reader is not installed (scripts/install-deps does that).
inline std::vector<std::string> readerRows(const std::filesystem::path& file, const std::u16string& password,
                                           const std::string& table) {
  const std::string dir = LORVANTA_MDB_READER_DIR;
  if (!std::filesystem::exists(dir + "/node_modules/mdb-reader")) {
    ADD_FAILURE() << "mdb-reader is not installed in " << dir << " (scripts/install-deps installs it)";
    return {};
  }
  const std::string script =
      "import {readFileSync} from 'node:fs'; import MDBReader from 'mdb-reader';"
      "const [f, p, t] = process.argv.slice(1);"
      "const r = new MDBReader(readFileSync(f), {password: p});"
      "for (const row of r.getTable(t).getData()) console.log(JSON.stringify(row));";
  CommandResult r = runCommand("cd " + dir + " && node --input-type=module -e \"" + script + "\" " +
                               quoted(file) + " '" + toUtf8(password) + "' " + table);
  EXPECT_EQ(r.status, 0) << r.out;
  return lines(r.out);
}

// What `after` holds that `before` does not, as a multiset difference;
// also fails when a line of `before` is gone.
inline std::vector<std::string> added(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::vector<std::string> extra, missing;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(extra));
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(missing));
  EXPECT_TRUE(missing.empty()) << "a row changed or disappeared: " << (missing.empty() ? "" : missing.front());
  return extra;
}

// Stored bytes of every live row of a table, by where indexes point at it.
inline std::map<RowLocation, std::vector<std::uint8_t>> rawRows(const std::filesystem::path& file,
                                                                const std::u16string& password,
                                                                const std::u16string& table) {
  auto db = Database::open(Pager::open(file, OpenMode::Read), password);
  Table t = db->table(table);
  std::map<RowLocation, std::vector<std::uint8_t>> rows;
  scanRows(db->pager(), t.def, [&](const RowBytes& r) {
    rows.emplace(r.location, std::vector<std::uint8_t>(r.bytes.begin(), r.bytes.end()));
    return true;
  });
  return rows;
}

// The database key of page 0 (0: the pages are plain).
inline std::uint32_t databaseKeyOf(const std::filesystem::path& file) {
  PageData page0{};
  openRandomAccessFile(file, false)->read(0, page0);
  return readHeader(page0).databaseKey;
}

// A plain copy of an encoded file at `out` (key 0 in its header, every page
// decoded), made with the format notes' own RC4 so that no code of ours
// stands between the file and the checkers given the copy.
inline void writeDecodedCopy(const std::filesystem::path& file, const std::filesystem::path& out) {
  const std::string script =
      "import sys, struct; sys.path.insert(0, sys.argv[1]);"
      "from storage_header import rc4, unmask_header;"
      "d = open(sys.argv[2], 'rb').read(); h = bytearray(unmask_header(d[:4096]));"
      "k = struct.unpack_from('<I', h, 0x3E)[0]; h[0x3E:0x42] = bytes(4);"
      "pages = [d[n * 4096:(n + 1) * 4096] for n in range(1, len(d) // 4096)];"
      "pages = [rc4(struct.pack('<I', k ^ n), p) for n, p in enumerate(pages, 1)];"
      "open(sys.argv[3], 'wb').write(unmask_header(bytes(h)) + b''.join(pages))";
  CommandResult r = runCommand("python3 -c \"" + script + "\" " + quoted(sharedDir() / "jet4" / "tools") + " " +
                               quoted(file) + " " + quoted(out));
  ASSERT_EQ(r.status, 0) << r.out;
}

// Every check no one here wrote, and the engine's own, on a file the engine
// wrote. The format checkers get an encoded file decoded (index_verify.py
// reads pages as they are stored).
inline void expectFileChecksPass(const std::filesystem::path& file, const std::u16string& password) {
  const std::string tools = (sharedDir() / "jet4" / "tools").string();
  const std::filesystem::path decoded = file.string() + ".decoded";
  const bool encoded = databaseKeyOf(file) != 0;
  if (encoded) writeDecodedCopy(file, decoded);
  for (const char* checker : {"storage_invariants.py", "index_verify.py"}) {
    CommandResult r = runCommand("python3 " + tools + "/" + checker + " " + quoted(encoded ? decoded : file));
    EXPECT_EQ(r.status, 0) << checker << ":\n" << r.out;
    EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << checker << ":\n" << r.out;
  }
  std::vector<std::filesystem::path> checked = {file};
  if (encoded) checked.push_back(decoded);
  for (const std::filesystem::path& each : checked) {
    auto db = Database::open(Pager::open(each, OpenMode::Read), password);
    for (const VerifyReport& report : {verifyDatabase(*db), verifyAllocation(*db)}) {
      for (const auto& p : report.problems) ADD_FAILURE() << "verify of " << each << ": " << p;
    }
  }
  if (encoded) std::filesystem::remove(decoded);
}

// A tblTabel row of the given kind and code, with the registration's text.
inline NewRow tabelRow(const Table& table, const std::u16string& kdTab, const std::u16string& kdRec) {
  NewRow row = startRow(table);
  assignText(table, row, u"KdTab", kdTab);
  assignText(table, row, u"KdRec", kdRec);
  assignText(table, row, u"Uraian", std::u16string(registration_row::kUraian));
  assignText(table, row, u"Singkat", std::u16string(registration_row::kSingkat));
  return row;
}

// The registration's own row.
inline NewRow registrationRow(const Table& table) {
  return tabelRow(table, std::u16string(registration_row::kKdTab), std::u16string(registration_row::kKdRec));
}

}  // namespace lorvanta::jet::testing
