// The "..." button end to end: the window's handler, mdlGetDir, the Linux
// folder dialog answered by the test, and the folder box.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <ostream>

#include "common/utf16.h"
#include "dialog_driver.h"
#include "window/frm_selvandor.h"
#include "host/host.h"

namespace lorvanta {
namespace {

using testing::OpenDialog;
using testing::whenDialogOpens;

// The dialog needs a real QWidget as its parent, and the form needs a view to read the box from
// and write it to, so one object serves as both. A message or a close request from the form counts
// as a test failure.
class WindowStandIn : public QWidget, public MainWindowView {
 public:
  std::uintptr_t nativeHandle() const override {
    // The cast to QWidget comes first because this class has two bases at different addresses; the
    // number must be that of the QWidget part for the dialog to get this window as its parent.
    return reinterpret_cast<std::uintptr_t>(static_cast<const QWidget*>(this));
  }
  std::u16string driveText() const override { return drive; }
  void setDriveText(const std::u16string& text) override { drive = text; }
  void showMessage(const std::u16string&) override { ADD_FAILURE() << "no message expected"; }
  void close() override { ADD_FAILURE() << "the window must stay open"; }

  std::u16string drive;
};

// Hands out null pointers, which is enough here because the form is built and its folder button
// clicked without a connection.
class NoDatabase : public DatabaseAccess {
 public:
  std::shared_ptr<Connection> createConnection() override { return nullptr; }
  std::shared_ptr<Recordset> createRecordset() override { return nullptr; }
};

QString qtext(const std::u16string& s) { return QString::fromStdString(toUtf8(s)); }

class ScopedWinePrefix {
 public:
  // setenv copies the text, so the temporary byte array may go at the end of the statement; the
  // last argument makes it overwrite a value that is already set.
  explicit ScopedWinePrefix(const QString& path) { setenv("WINEPREFIX", path.toUtf8().constData(), 1); }
  // The variable is removed, not set back to an earlier value, so the next test starts with no
  // prefix.
  ~ScopedWinePrefix() { unsetenv("WINEPREFIX"); }
  ScopedWinePrefix(const ScopedWinePrefix&) = delete;
  ScopedWinePrefix& operator=(const ScopedWinePrefix&) = delete;
};

struct ButtonCase {
  const char* name;
  std::u16string typed;
  // Answers the dialog; returns the folder the box must then hold.
  std::function<std::u16string(const OpenDialog&, const QString& temp)> answer;
};

// By name, not as raw bytes in the test list.
void PrintTo(const ButtonCase& c, std::ostream* out) { *out << c.name; }

class BrowseButton : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(BrowseButton, OpensAtTheProgramFolderAndPutsAPickedFolderIntoTheBox) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  ASSERT_TRUE(QDir(temp.path()).mkpath("Tarvosel/QOR54"));
  // No Wine prefix, so no drive C: to start at.
  const ScopedWinePrefix prefix(temp.path() + "/no-prefix");
  WindowStandIn window;
  window.show();
  window.drive = GetParam().typed;
  NoDatabase database;
  FrmSelvandor form(window, database);

  std::u16string expected;
  // Registered before the click, since the click does not return until the dialog has closed. The
  // lambda runs inside that call, so the locals it captures by reference are still alive and
  // expected is filled in before the comparison.
  whenDialogOpens([&](const OpenDialog& d) {
    // Whatever the box holds, the dialog starts at the program's own folder.
    EXPECT_EQ(d.dialog.parentWidget(), &window);
    EXPECT_EQ(d.prompt(), "Pilih Drive :");
    EXPECT_EQ(d.currentPath(), qtext(host::programFolder()));
    expected = GetParam().answer(d, temp.path());
  });
  form.onCommand3Click();
  EXPECT_EQ(window.drive, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, BrowseButton,
    ::testing::Values(
        ButtonCase{"CancelKeepsTypedText", u"D:\\Ketikan Sendiri",
                   [](const OpenDialog& d, const QString&) {
                     d.cancel().click();
                     return std::u16string(u"D:\\Ketikan Sendiri");
                   }},
        ButtonCase{"CancelKeepsEmptyBox", u"",
                   [](const OpenDialog& d, const QString&) {
                     d.cancel().click();
                     return std::u16string();
                   }},
        ButtonCase{"RootKeepsItsSlash", u"C:\\Tarvosel\\QOR54",
                   [](const OpenDialog& d, const QString&) {
                     d.select(d.child(d.model.computerIndex(), "/"));
                     d.ok().click();
                     return std::u16string(u"/");
                   }},
        ButtonCase{"PickedFolderReplacesTheText", u"C:\\Tarvosel\\QOR54",
                   [](const OpenDialog& d, const QString& temp) {
                     const QString folder = temp + "/Tarvosel/QOR54";
                     d.select(d.model.indexForPath(folder));
                     EXPECT_EQ(d.status(), folder);
                     d.ok().click();
                     return fromUtf8(folder.toStdString());
                   }},
        ButtonCase{"ProgramFolderAcceptedAsShown", u"x",
                   [](const OpenDialog& d, const QString&) {
                     // Nothing is selected first: the start folder is already the current one, so
                     // OK alone must return it in place of the typed x.
                     d.ok().click();
                     return host::programFolder();
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// With a Wine prefix, the dialog starts at its drive C: (where the
// application is) rather than at /usr/bin.
TEST(BrowseButtonInAPrefix, OpensAtTheDriveC) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  ASSERT_TRUE(QDir(temp.path()).mkpath("prefix/drive_c/Tarvosel/QOR54"));
  ASSERT_TRUE(QDir(temp.path()).mkpath("prefix/dosdevices"));
  // The link target is relative to dosdevices, where the link lies, so ../drive_c leads to
  // prefix/drive_c.
  ASSERT_TRUE(QFile::link("../drive_c", temp.path() + "/prefix/dosdevices/c:"));
  const ScopedWinePrefix prefix(temp.path() + "/prefix");
  // Symbolic links are resolved here because the dialog is expected to show the real folder, not
  // the way through dosdevices/c: or a linked temporary directory.
  const QString driveC = QDir(temp.path() + "/prefix/drive_c").canonicalPath();
  WindowStandIn window;
  window.show();
  NoDatabase database;
  FrmSelvandor form(window, database);

  whenDialogOpens([&](const OpenDialog& d) {
    EXPECT_EQ(d.currentPath(), driveC);
    d.ok().click();
  });
  form.onCommand3Click();
  EXPECT_EQ(window.drive, fromUtf8(driveC.toStdString()));
}

}  // namespace
}  // namespace lorvanta
