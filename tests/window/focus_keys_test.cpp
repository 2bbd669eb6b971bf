// Focus order, inert Enter and Esc, and which click runs which handler.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "window_fixture.h"

namespace lorvanta::testing {
namespace {

// Shows the Qt window inside the test process and drives it with simulated keys and clicks, while
// counters in the fixture record which handlers ran. SetUp waits until the window is active,
// because before that no widget has the focus and the keys would have no target. Widgets are told
// apart by their object names. QTest delivers its events before it returns, so the tests can check
// the result right after each step.
class ShownWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    f.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window.widget()));
  }
  QString focusName() const {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("(none)");
  }
  WindowFixture f;
};

TEST_F(ShownWindow, ShowsCentredOnTheScreen) {
  const QRect screen = f.window.widget().screen()->availableGeometry();
  // geometry() leaves out the frame, so it is the client area that is centred, within the part of
  // the screen that panels leave free.
  const QRect client = f.window.widget().geometry();
  EXPECT_LE(std::abs(client.center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(client.center().y() - screen.center().y()), 1);
}

TEST_F(ShownWindow, TabWalksTheDesignOrderBothWaysAndSkipsLabels) {
  EXPECT_EQ(focusName(), "txtDrive");
  // Two full rounds, so that the step from Command3 back to txtDrive is followed by a correct
  // second walk.
  const QStringList forward = {"Command1", "Command2", "Command3", "txtDrive",
                               "Command1", "Command2", "Command3", "txtDrive"};
  for (const QString& next : forward) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(focusName(), next);
  }
  const QStringList backward = {"Command3", "Command2", "Command1", "txtDrive", "Command3"};
  for (const QString& next : backward) {
    // Qt reports Shift+Tab as a key of its own, Key_Backtab.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusName(), next);
  }
  EXPECT_EQ(f.clicks(), 0);
}

TEST_F(ShownWindow, EnterAndEscPressNothingAndKeepTheWindowOpen) {
  // Four stops cover txtDrive and the three buttons, one Tab apart, and end in txtDrive again.
  for (int stop = 0; stop < 4; ++stop) {
    SCOPED_TRACE(focusName().toStdString());
    // Key_Return is the main key, Key_Enter the one on the number pad.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
      QTest::keyClick(QApplication::focusWidget(), key);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  // Runs what is still queued, so that a delayed click or close would show before the checks.
  QApplication::processEvents();
  EXPECT_EQ(f.clicks(), 0);
  EXPECT_TRUE(f.window.widget().isVisible());
  for (const char* name : {"Command1", "Command2", "Command3"}) {
    EXPECT_FALSE(f.button(name)->isDefault()) << name;
    EXPECT_FALSE(f.button(name)->autoDefault()) << name;
  }
}

TEST_F(ShownWindow, EachButtonRunsItsOwnHandler) {
  QTest::mouseClick(f.button("Command1"), Qt::LeftButton);
  EXPECT_EQ(f.oks, 1);
  QTest::mouseClick(f.button("Command3"), Qt::LeftButton);
  EXPECT_EQ(f.browses, 1);
  QTest::mouseClick(f.button("Command2"), Qt::LeftButton);
  EXPECT_EQ(f.cancels, 1);
  // The total proves that no click ran a second handler besides its own.
  EXPECT_EQ(f.clicks(), 3);
  EXPECT_EQ(f.loads, 0);  // only load() runs the load step
}

TEST_F(ShownWindow, LongTextScrollsInsideTheBox) {
  // 403 characters, far more than the box can show at once.
  const QString longPath = QStringLiteral("C:\\") + QString(400, u'x');
  f.txtDrive()->setFocus();
  QTest::keyClicks(f.txtDrive(), longPath);
  EXPECT_EQ(f.window.driveText(), longPath.toStdU16String());
  EXPECT_EQ(f.txtDrive()->geometry(), QRect(76, 58, 207, 19));
}

}  // namespace
}  // namespace lorvanta::testing
