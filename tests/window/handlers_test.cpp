// frmSelvandor's handlers on the Qt window: the load step on a throwaway Wine
// prefix, "Cancel", closing, the message box and errors escaping a handler.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QtTest/QTest>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "database_access/database_access.h"
#include "window/frm_selvandor.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace lorvanta::testing {
namespace {

// Both factories throw, so a test that strayed past the load step into database work would meet a
// DatabaseError instead of a null pointer.
class NoDatabase : public DatabaseAccess {
 public:
  std::shared_ptr<Connection> createConnection() override { throw DatabaseError(u"unused"); }
  std::shared_ptr<Recordset> createRecordset() override { throw DatabaseError(u"unused"); }
};

// A window bound to frmSelvandor's real handlers.
struct BoundWindow {
  BoundWindow() { window.bind(form); }
  NoDatabase database;
  MainWindowQt window;
  FrmSelvandor form{window, database};
};

// Ends a test's event loop with 99 should the expected exit never come.
std::unique_ptr<QTimer> exitAfterFiveSeconds() {
  // The caller has to keep the returned pointer while exec() runs: destroying the timer cancels
  // the exit with 99.
  auto timer = std::make_unique<QTimer>();
  timer->setSingleShot(true);
  QObject::connect(timer.get(), &QTimer::timeout, [] { QCoreApplication::exit(99); });
  timer->start(5000);
  return timer;
}

class ThrowawayPrefix : public ::testing::Test {
 public:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards. If it
    // fails, the test body is skipped and TearDown finds prefix_ empty, which removes nothing.
    std::string pattern = (fs::temp_directory_path() / "lorvanta-prefix-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    prefix_ = pattern;
    fs::create_directories(prefix_ / "drive_c");
    fs::create_directories(prefix_ / "dosdevices");
    // The relative target is resolved from the folder that holds the link, so it lands on drive_c
    // of this same prefix.
    fs::create_directory_symlink("../drive_c", prefix_ / "dosdevices" / "c:");
    setenv("WINEPREFIX", prefix_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("WINEPREFIX");
    // With an error_code, remove_all does not throw, so a failed cleanup does not fail the test.
    std::error_code ec;
    fs::remove_all(prefix_, ec);
  }
  fs::path onDriveC(const char* relative) { return prefix_ / "drive_c" / relative; }
  void makeFile(const char* relative) {
    // An ofstream does not create folders, so the parents come first. The temporary stream closes
    // at the end of its statement, and the file is complete before the load step looks.
    fs::create_directories(onDriveC(relative).parent_path());
    std::ofstream(onDriveC(relative)) << "probe";
  }
  fs::path prefix_;
};

// The probe and the folder filled in differ: QUR5\dbQUR.mdb must exist for C:\Tarvosel\QOR54 to
// appear, while QOR54\dbQOR.mdb alone leaves the box empty.
TEST_F(ThrowawayPrefix, LoadStepPrefillsOnlyWhenTheProbeIsAFile) {
  const struct {
    const char* what;
    std::function<void(ThrowawayPrefix&)> setUp;
    std::u16string expected;
  } cases[] = {
      {"probe file present",
       [](ThrowawayPrefix& p) { p.makeFile("Tarvosel/QUR5/dbQUR.mdb"); }, u"C:\\Tarvosel\\QOR54"},
      {"probe in other case", [](ThrowawayPrefix& p) { p.makeFile("tarvosel/qur5/DBQUR.MDB"); },
       u"C:\\Tarvosel\\QOR54"},
      {"probe absent, target database present",
       [](ThrowawayPrefix& p) { p.makeFile("Tarvosel/QOR54/dbQOR.mdb"); }, u""},
      {"folder at the probe path",
       [](ThrowawayPrefix& p) { fs::create_directories(p.onDriveC("Tarvosel/QUR5/dbQUR.mdb")); },
       u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one prefix. Without this, the probe file of the first case would still be
    // there in the third, which expects an empty box.
    fs::remove_all(onDriveC("Tarvosel"));
    c.setUp(*this);
    BoundWindow bound;
    EXPECT_TRUE(bound.window.load());
    EXPECT_EQ(bound.window.driveText(), c.expected);
    EXPECT_FALSE(bound.window.widget().isVisible());
  }
}

TEST_F(ThrowawayPrefix, CancelClosesTheWindowWithoutAsking) {
  makeFile("Tarvosel/QUR5/dbQUR.mdb");
  BoundWindow bound;
  ASSERT_TRUE(bound.window.load());
  bound.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bound.window.widget()));
  // The text now differs from what the load step put in, which is where a question about lost
  // changes could arise; the window must close all the same.
  bound.window.setDriveText(u"C:\\edited");
  QTest::mouseClick(qobject_cast<QPushButton*>(bound.window.control("Command2")), Qt::LeftButton);
  EXPECT_FALSE(bound.window.widget().isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(WindowLifetime, ClosingTheOnlyWindowEndsTheProgramWithStatusZero) {
  WindowFixture f;
  f.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window.widget()));
  // Run from inside the loop, so the quit that follows the last window's closing has a running
  // exec() to end.
  QTimer::singleShot(0, [&] { f.window.widget().close(); });  // as the close button does
  const auto guard = exitAfterFiveSeconds();
  EXPECT_EQ(QApplication::exec(), 0);
}

TEST(WindowMessages, ShowMessageIsAModalPlainOkBoxCaptionedLorvanta) {
  WindowFixture f;
  f.window.show();
  BoxSeen seen;
  // Set up beforehand, because showMessage does not return until the box is answered.
  answerNextMessageBox(seen);
  f.window.showMessage(u"Insert gagal.\r\n<b>not bold</b>");
  ASSERT_TRUE(seen.seen);
  EXPECT_EQ(seen.caption, QStringLiteral("Lorvanta"));
  EXPECT_EQ(seen.text, QStringLiteral("Insert gagal.\r\n<b>not bold</b>"));
  EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
  EXPECT_EQ(seen.buttons, 1);
  EXPECT_FALSE(seen.buttonHasIcon);
  EXPECT_EQ(seen.parent, &f.window.widget());
  EXPECT_EQ(seen.format, Qt::PlainText);
  EXPECT_TRUE(seen.modal);
}

TEST(HandlerErrors, ErrorEscapingAClickIsShownThenTheProgramEndsNonZero) {
  WindowFixture f;
  // The slots are load, Ok, Cancel and browse, in that order; only Ok, which is Command1, is
  // filled.
  f.window.setHandlers({{}, [] { throw std::runtime_error("disk on fire"); }, {}, {}});
  f.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window.widget()));
  BoxSeen seen;
  answerNextMessageBox(seen);
  QTimer::singleShot(0, [&] { f.button("Command1")->click(); });
  const auto guard = exitAfterFiveSeconds();
  // 1 comes from the error path, while 99 would mean the guard timer had to end the loop.
  EXPECT_EQ(QApplication::exec(), 1);
  ASSERT_TRUE(seen.seen);
  EXPECT_EQ(seen.text, QStringLiteral("disk on fire"));
  EXPECT_EQ(seen.caption, QStringLiteral("Lorvanta"));
  EXPECT_EQ(seen.parent, &f.window.widget());
}

TEST(HandlerErrors, ErrorInTheLoadStepIsShownAndLoadFails) {
  WindowFixture f;
  f.window.setHandlers({[] { throw DatabaseError(u"probe unreadable"); }, {}, {}, {}});
  BoxSeen seen;
  answerNextMessageBox(seen);
  // No exec() is needed: the box runs its own event loop inside load(), and the polling timer
  // fires there.
  EXPECT_FALSE(f.window.load());
  ASSERT_TRUE(seen.seen);
  EXPECT_EQ(seen.text, QStringLiteral("probe unreadable"));
}

}  // namespace
}  // namespace lorvanta::testing
