#include "registration/registration.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/utf16.h"
#include "database_access/connection_string.h"
#include "fake_database.h"

namespace lorvanta {
namespace {

using testing::FakeDatabase;
using testing::FakeWindow;
using testing::Log;
using testing::Script;

const std::u16string kFolder = u"C:\\Tarvosel\\QOR54";
const std::u16string kPassword = u"Sesame42";

// The calls of a run that finds no row, up to the releases.
std::vector<std::string> runUpToRelease(const std::string& c, const std::string& r,
                                        bool rowMissing) {
  // The folder is read only after the connection object exists, and the record set is created only
  // once the connection is open. The 1, 3 and -1 are ADO's keyset cursor, optimistic locking and
  // unspecified option.
  std::vector<std::string> calls = {
      "createConnection", "window.driveText", c + ".setConnectionString", c + ".open",
      "createRecordset",
      r + ".open(Select * From tblTabel Where KdTab = '06' And KdRec = '455', " + c +
          ", 1, 3, -1)",
      r + ".eof"};
  if (rowMissing) {
    calls.insert(calls.end(), {r + ".addNew", r + ".setCollect(KdTab, 06)",
                               r + ".setCollect(KdRec, 455)",
                               r + ".setCollect(Uraian, Surat Setoran Pajak (SSP))",
                               r + ".setCollect(Singkat, SSP)", r + ".update"});
  }
  return calls;
}

std::vector<std::string> successfulRun(const std::string& c, const std::string& r,
                                       bool rowMissing) {
  auto calls = runUpToRelease(c, r, rowMissing);
  // On success both objects are released, record set first, before the message appears, so the
  // database is not held open while the user reads it.
  calls.insert(calls.end(),
               {r + " released", c + " released", "window.showMessage(Selesai)", "window.close"});
  return calls;
}

// The order of the members matters. The database and the window keep references to script and log,
// which must therefore come first; cnDb comes last, so a connection left in it would be destroyed
// while the log it writes to still exists.
struct Fixture {
  Script script;
  Log log;
  FakeDatabase database{script, log};
  FakeWindow window{script, log, kFolder};
  std::shared_ptr<Connection> cnDb;

  void click() { runRegistration(window, database, cnDb, kPassword); }
};

TEST(Registration, SucceedsWithTheExactCallsForEachOutcome) {
  // With 0 matching rows the row is added; with 1 or 3 the run goes straight from the eof check to
  // the releases and reports the same success.
  for (int rows : {0, 1, 3}) {
    SCOPED_TRACE(rows);
    Fixture f;
    f.script.matchingRows = rows;
    f.click();
    EXPECT_EQ(f.log.calls, successfulRun("C1", "R1", rows == 0));
    EXPECT_EQ(f.log.connectionStrings,
              std::vector<std::u16string>{
                  u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\Tarvosel\\QOR54\\dbQOR.mdb;"
                  u"Jet OLEDB:Database Password=Sesame42;"});
    EXPECT_EQ(f.window.messages, std::vector<std::u16string>{u"Selesai"});
    EXPECT_EQ(f.cnDb, nullptr);
  }
}

// Every operation that can fail, in the order of a run that adds the row.
std::vector<std::string> failingOperations() {
  auto calls = runUpToRelease("C1", "R1", true);
  // Reading the folder is logged but can't be scripted to fail, so it has to leave the list or its
  // round would see a successful run.
  calls.erase(std::find(calls.begin(), calls.end(), "window.driveText"));
  return calls;
}

TEST(Registration, AFailureAtAnyOperationShowsItsDescriptionThenReleases) {
  const auto fullRun = runUpToRelease("C1", "R1", true);
  for (const std::string& operation : failingOperations()) {
    SCOPED_TRACE(operation);
    Fixture f;
    f.script.failAt = operation;
    f.click();

    const std::u16string message = u"Insert gagal.\r\n" + f.script.description;
    // Keeps the calls up to and including the failing one, which is logged before it throws. For
    // "C1.open" these are createConnection, window.driveText, C1.setConnectionString and C1.open.
    std::vector<std::string> expected(fullRun.begin(),
                                      std::find(fullRun.begin(), fullRun.end(), operation) + 1);
    // On failure the message comes before the releases, the reverse of the successful run.
    expected.push_back("window.showMessage(" + toUtf8(message) + ")");
    // The record set exists only if its creation was reached and was not itself the operation that
    // failed.
    const bool recordsetMade =
        std::find(expected.begin(), expected.end(), "createRecordset") != expected.end() &&
        operation != "createRecordset";
    if (recordsetMade) expected.push_back("R1 released");
    // When createConnection throws there is no connection, so no release may be logged.
    if (operation != "createConnection") expected.push_back("C1 released");
    EXPECT_EQ(f.log.calls, expected);

    ASSERT_EQ(f.window.messages.size(), 1u);
    EXPECT_EQ(f.window.messages[0], message);
    // Neither the password nor the database file name may reach the user through the error text.
    EXPECT_EQ(f.window.messages[0].find(kPassword), std::u16string::npos);
    EXPECT_EQ(f.window.messages[0].find(u"dbQOR"), std::u16string::npos);
    EXPECT_EQ(f.cnDb, nullptr);
    // Reading the text adds an entry to the log, so this check has to follow the comparison of the
    // calls.
    EXPECT_EQ(f.window.driveText(), kFolder);
  }
}

TEST(Registration, AFailureWhileReportingSuccessIsTrappedToo) {
  for (const std::string operation : {"window.showMessage(Selesai)", "window.close"}) {
    SCOPED_TRACE(operation);
    Fixture f;
    f.script.failAt = operation;
    f.click();
    auto expected = successfulRun("C1", "R1", true);
    // By this point both releases have already been logged, so nothing but the error message
    // follows the failing operation. That message has a different text from the scripted one and
    // therefore gets through.
    expected.erase(std::find(expected.begin(), expected.end(), operation) + 1, expected.end());
    expected.push_back("window.showMessage(Insert gagal.\r\n" + toUtf8(f.script.description) +
                       ")");
    EXPECT_EQ(f.log.calls, expected);
    EXPECT_EQ(f.cnDb, nullptr);
  }
}

TEST(Registration, AnExceptionOtherThanADatabaseErrorShowsItsText) {
  Fixture f;
  f.script.failAt = "C1.open";
  // Makes the fake throw std::runtime_error, whose text must appear after the same "Insert gagal."
  // line as a database error's description.
  f.script.throwStdException = true;
  f.click();
  EXPECT_EQ(f.window.messages, std::vector<std::u16string>{u"Insert gagal.\r\nengine fault"});
  EXPECT_EQ(f.log.calls.back(), "C1 released");
  EXPECT_EQ(f.cnDb, nullptr);
}

TEST(Registration, ASecondClickAfterAFailureUsesFreshObjects) {
  Fixture f;
  f.script.failAt = "R1.update";
  f.click();
  // The script and the log are cleared but the fixture stays, so the second click meets the same
  // window, database and cnDb as the failed one.
  f.script.failAt.clear();
  f.log.calls.clear();
  f.click();
  // The names C2 and R2 show that neither object of the failed click was used again.
  EXPECT_EQ(f.log.calls, successfulRun("C2", "R2", true));
  EXPECT_EQ(f.window.messages.back(), u"Selesai");
  EXPECT_EQ(f.cnDb, nullptr);
}

TEST(Registration, TheFolderAsTypedGoesIntoTheDataSourceQuotedWhereNeeded) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"", u"\\dbQOR.mdb"},
      {u"D:\\", u"D:\\\\dbQOR.mdb"},
      {u"  C:\\spaced ", u"\"  C:\\spaced \\dbQOR.mdb\""},
      {u"C:\\a;Provider=x", u"\"C:\\a;Provider=x\\dbQOR.mdb\""},
  };
  for (const auto& [folder, dataSource] : cases) {
    Script script;
    Log log;
    FakeDatabase database{script, log};
    FakeWindow window{script, log, folder};
    std::shared_ptr<Connection> cnDb;
    runRegistration(window, database, cnDb, kPassword);
    ASSERT_EQ(log.connectionStrings.size(), 1u);
    EXPECT_EQ(log.connectionStrings[0], u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dataSource +
                                            u";Jet OLEDB:Database Password=Sesame42;");
  }
}

}  // namespace
}  // namespace lorvanta
