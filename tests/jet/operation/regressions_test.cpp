// Every input under regressions/ (found by the fuzzers, minimised) replayed
// through the paths that found it: each must be answered or refused with a
// JetError. Under the sanitizer build this also catches the memory error or
// undefined behaviour the input once caused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/hostile_input.h"
#include "jet/create/create_database.h"
#include "jet/operation/database.h"
#include "jet/operation/verify.h"
#include "jet/page/random_access_file.h"
#include "shapes/table_shapes.h"

namespace lorvanta::jet {
namespace {

std::vector<std::filesystem::path> regressionInputs() {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(LORVANTA_REGRESSIONS_DIR)) {
    if (e.is_regular_file() && e.path().extension() != ".md") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Regressions, EveryFuzzerFindingIsAnsweredOrRefused) {
  auto files = regressionInputs();
  if (files.empty()) GTEST_SKIP() << "no inputs in " << LORVANTA_REGRESSIONS_DIR;
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NO_THROW(hostile::openAndQuery(bytes));
    EXPECT_NO_THROW(hostile::insertAndVerify(bytes));
  }
}

// Making the fuzzers' seeds found this: the index tree of an empty table was
// built with a copy from a null pointer (undefined behaviour the sanitizer
// build reports). The empty database must also take the row.
TEST(Regressions, EmptyTableIsCreatedAndTakesTheRow) {
  create::DatabaseDesign design;
  design.password = u"CopperLeafStorm";
  design.creationDate = 45000.5;
  design.tables.push_back(create::shapeTable("tblTabel", u"tblTabel", 0));
  std::vector<std::uint8_t> bytes = create::buildDatabase(design);
  auto db = Database::open(std::make_unique<Pager>(std::make_unique<InMemoryFile>(bytes)), u"CopperLeafStorm");
  EXPECT_TRUE(verifyDatabase(*db).ok());
  EXPECT_NO_THROW(hostile::insertAndVerify(bytes));
}

}  // namespace
}  // namespace lorvanta::jet
