/*
 * Runs PickFolder with the platform's own shell operations and a real Qt dialog over a temporary
 * folder tree. The dialog blocks its caller in a modal loop, so a test hands its answer to
 * whenDialogOpens first and calls PickFolder afterwards. The answer then runs inside that loop,
 * looks at the tree, status line and buttons, and must close the dialog with a click. What
 * PickFolder returns is checked last.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include "common/utf16.h"
#include "dialog_driver.h"
#include "folder_picker/mdl_get_dir.h"
#include "folder_picker/shell_operations.h"

namespace lorvanta {
namespace {

using testing::OpenDialog;
using testing::whenDialogOpens;

// The widget's address serves as the native handle, so a null widget gives 0, meaning no owner.
// The widget is not owned.
class WidgetOwner : public OwnerWindow {
 public:
  explicit WidgetOwner(QWidget* widget) : widget_(widget) {}
  std::uintptr_t nativeHandle() const override { return reinterpret_cast<std::uintptr_t>(widget_); }

 private:
  QWidget* widget_;
};

std::u16string text(const QString& s) { return fromUtf8(s.toStdString()); }

// A folder whose path is exactly `length` bytes, under `base`.
QString folderOfLength(const QString& base, int length) {
  QString path = base;
  while (path.size() < length) {
    // One character of the room goes to the slash, and the cap of 100 keeps each folder name
    // within common file system limits. From a 50-character base to 259: 50 + 101 = 151, + 101 =
    // 252, then a slash and 6 letters.
    const int room = length - static_cast<int>(path.size()) - 1;
    path += u'/' + QString(std::min(room, 100), u'd');
  }
  EXPECT_TRUE(QDir().mkpath(path));
  return path;
}

class LinuxShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp.isValid());
    base = temp.path();
    for (const char* sub : {"alpha/beta", "gamma/delta", ".tersembunyi/dalam"})
      ASSERT_TRUE(QDir(base).mkpath(sub));
    window.resize(300, 200);
    window.show();
  }
  QString at(const char* sub) const { return base + u'/' + QString::fromUtf8(sub); }

  QTemporaryDir temp;
  QString base;
  QWidget window;
  WidgetOwner owner{&window};
};

TEST_F(LinuxShellTest, OpensModalToTheOwnerWithThePromptAndTheStartFolderSelectedAndShown) {
  // The second start lies under a dot folder, which Linux treats as hidden, so it must be listed
  // all the same.
  for (const char* start : {"alpha/beta", ".tersembunyi/dalam"}) {
    SCOPED_TRACE(start);
    // An answer serves one dialog, as its timer stops once it has run, so each round registers a
    // new one.
    whenDialogOpens([&](const OpenDialog& d) {
      EXPECT_EQ(d.dialog.parentWidget(), &window);
      EXPECT_TRUE(d.dialog.isModal());
      EXPECT_EQ(d.prompt(), "Pilih Drive :");
      EXPECT_EQ(d.currentPath(), at(start));
      for (QModelIndex up = d.tree.currentIndex().parent(); up.isValid(); up = up.parent())
        EXPECT_TRUE(d.tree.isExpanded(up)) << up.data().toString().toStdString();
      EXPECT_TRUE(d.tree.viewport()->rect().intersects(d.tree.visualRect(d.tree.currentIndex())));
      EXPECT_EQ(d.status(), at(start));
      EXPECT_TRUE(d.ok().isEnabled());
      d.ok().click();
    });
    EXPECT_EQ(PickFolder(owner, u"Pilih Drive :", text(at(start))), text(at(start)));
  }
}

TEST_F(LinuxShellTest, StatusLineFollowsTheSelectionAndOkIsDisabledOnComputer) {
  whenDialogOpens([&](const OpenDialog& d) {
    // The dialog starts on alpha/beta, so two parents up is the base folder, where gamma lies
    // beside alpha.
    const QModelIndex gamma = d.child(d.tree.currentIndex().parent().parent(), "gamma");
    ASSERT_TRUE(gamma.isValid());
    d.select(gamma);
    EXPECT_EQ(d.status(), at("gamma"));

    // Listed on demand: "delta" appears once gamma is expanded.
    EXPECT_TRUE(d.model.canFetchMore(gamma));
    d.tree.expand(gamma);
    EXPECT_EQ(d.model.rowCount(gamma), 1);

    const QModelIndex computer = d.model.computerIndex();
    EXPECT_EQ(computer.data().toString(), "Computer");
    EXPECT_TRUE(d.child(computer, "/").isValid());
    EXPECT_FALSE(computer.data(Qt::DecorationRole).value<QIcon>().isNull());
    d.select(computer);
    EXPECT_FALSE(d.ok().isEnabled());
    EXPECT_EQ(d.status(), at("gamma"));  // no path to show: the line keeps the last one

    d.select(d.child(computer, "/"));
    EXPECT_TRUE(d.ok().isEnabled());
    EXPECT_EQ(d.status(), "/");
    d.ok().click();
  });
  EXPECT_EQ(PickFolder(owner, u"Pilih Drive :", text(at("alpha/beta"))), u"/");
}

TEST_F(LinuxShellTest, CancelGivesTheEmptyText) {
  whenDialogOpens([](const OpenDialog& d) { d.cancel().click(); });
  EXPECT_EQ(PickFolder(owner, u"Pilih Drive :", text(at("alpha"))), u"");
}

// OK is disabled while Computer is selected, which leaves Cancel as the way to close the dialog.
TEST_F(LinuxShellTest, StartThatNamesNoFolderLeavesComputerSelectedWithoutOwner) {
  WidgetOwner noOwner{nullptr};
  whenDialogOpens([](const OpenDialog& d) {
    EXPECT_EQ(d.dialog.parentWidget(), nullptr);
    EXPECT_EQ(d.tree.currentIndex(), d.model.computerIndex());
    EXPECT_FALSE(d.ok().isEnabled());
    EXPECT_EQ(d.status(), "");
    EXPECT_EQ(d.prompt(), "");
    d.cancel().click();
  });
  EXPECT_EQ(PickFolder(noOwner, u"", text(at("tidak-ada"))), u"");
}

// The path buffer holds 260 bytes with the NUL: 259 bytes of path just fit, 260 do not. For the
// longer one OK still closes the dialog, but the caller gets the same empty text as after a
// cancel.
TEST_F(LinuxShellTest, LookupTakes259BytesAndRefusesLongerPaths) {
  const QString longest = folderOfLength(base + "/muat", 259);
  const QString tooLong = folderOfLength(base + "/lebih", 260);
  ASSERT_EQ(longest.toUtf8().size(), 259);
  ASSERT_EQ(tooLong.toUtf8().size(), 260);

  whenDialogOpens([&](const OpenDialog& d) {
    EXPECT_EQ(d.status(), longest);
    d.ok().click();
  });
  EXPECT_EQ(PickFolder(owner, u"Pilih Drive :", text(longest)), text(longest));

  whenDialogOpens([&](const OpenDialog& d) {
    EXPECT_EQ(d.currentPath(), tooLong);  // selectable, but its path does not fit
    EXPECT_EQ(d.status(), "");
    d.ok().click();
  });
  EXPECT_EQ(PickFolder(owner, u"Pilih Drive :", text(tooLong)), u"");
}

TEST(LinuxShellOperations, TextsAreUtf8AndUnknownHandlesAreIgnored) {
  ShellOperations& shell = platformShellOperations();
  EXPECT_EQ(shell.toAnsi(u"Proyék"), "Proy\xC3\xA9k");
  EXPECT_EQ(shell.fromAnsi("Proy\xC3\xA9k"), u"Proyék");

  // The buffer starts as blanks, so the NUL found in its first byte must have been written by the
  // refused lookup.
  std::string buffer(kMaxPath, ' ');
  EXPECT_EQ(shell.SHGetPathFromIDListA(0, buffer.data()), 0);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(shell.SendMessageA(0x1234, BFFM_SETSTATUSTEXTA, 0,
                               reinterpret_cast<std::intptr_t>("x")),
            0);
  shell.CoTaskMemFree(0);
}

}  // namespace
}  // namespace lorvanta
