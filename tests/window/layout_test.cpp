// What the user sees of the window: size, frame, controls, texts, icon, fonts.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QKeySequence>
#include <QStyleOptionFrame>
#include <QtTest/QTest>

#include "window_fixture.h"

namespace lorvanta::testing {
namespace {

// The spaces before the line breaks belong to the text and count towards the length checked below.
const QString kLabel2Text = QStringLiteral(
    "Ini untuk menambahkan Kode Dokumen Lampiran \r\n"
    "455 - Surat Setoran Pajak (SSP) \r\n"
    "Sebagai tindak lanjut PMK Nomor : 107/PMK.010/2015");

TEST(WindowLayout, ClientAreaIsFixedAt324By128WithOnlyACloseButton) {
  WindowFixture f;
  QWidget& w = f.window.widget();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Insert Kode 455 - Surat Setor Pajak (SSP)"));
  EXPECT_EQ(w.size(), QSize(324, 128));
  // Equal minimum and maximum sizes are what keep the user from resizing the window.
  EXPECT_EQ(w.minimumSize(), QSize(324, 128));
  EXPECT_EQ(w.maximumSize(), QSize(324, 128));
  const Qt::WindowFlags flags = w.windowFlags();
  // The mask leaves only the window type, so the hint bits tested below cannot disturb the
  // comparison.
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
  // This hint switches off the default title bar buttons, so only the ones asked for explicitly
  // appear.
  EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
  EXPECT_FALSE(w.isVisible());  // shown only after the load step
}

TEST(WindowLayout, ControlsSitWhereTheDesignPutsThemWithTheirTexts) {
  WindowFixture f;
  const struct {
    const char* name;
    const char* kind;
    QRect geometry;
    QString text;
  } expected[] = {
      {"Label2", "QLabel", {12, 7, 275, 45}, kLabel2Text},
      {"Label1", "QLabel", {10, 60, 65, 17}, QStringLiteral("Folder QOR :")},
      {"txtDrive", "QLineEdit", {76, 58, 207, 19}, QString()},
      {"Command3", "QPushButton", {286, 56, 24, 23}, QStringLiteral("...")},
      {"Command1", "QPushButton", {89, 90, 77, 25}, QStringLiteral("Ok")},
      {"Command2", "QPushButton", {179, 90, 77, 25}, QStringLiteral("Cancel")},
  };
  const QList<QWidget*> children =
      f.window.widget().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  EXPECT_EQ(children.size(), 6);
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    QWidget* control = f.window.control(e.name);
    ASSERT_NE(control, nullptr);
    EXPECT_STREQ(control->metaObject()->className(), e.kind);
    EXPECT_EQ(control->geometry(), e.geometry);
    EXPECT_TRUE(control->isVisibleTo(&f.window.widget()));
    EXPECT_TRUE(control->isEnabled());
    if (auto* label = qobject_cast<QLabel*>(control)) {
      EXPECT_EQ(label->text(), e.text);
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
      EXPECT_FALSE(label->wordWrap());
      EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
    } else if (auto* box = qobject_cast<QLineEdit*>(control)) {
      EXPECT_EQ(box->text(), e.text);
      EXPECT_FALSE(box->isReadOnly());
      EXPECT_GE(box->maxLength(), 1 << 30);  // no practical limit
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
      EXPECT_EQ(button->text(), e.text);
    }
  }
  EXPECT_EQ(f.label("Label2")->text().size(), 130);
}

TEST(WindowLayout, NoCaptionHasAnAccessKey) {
  WindowFixture f;
  for (const char* name : {"Command1", "Command2", "Command3"}) {
    SCOPED_TRACE(name);
    // mnemonic() finds the letter after a single ampersand: "&Ok" would give Alt+O, "Ok" gives an
    // empty sequence.
    EXPECT_TRUE(QKeySequence::mnemonic(f.button(name)->text()).isEmpty());
    EXPECT_TRUE(f.button(name)->shortcut().isEmpty());
  }
  // A label's access key works by passing the focus to its buddy, so without one it leads nowhere.
  for (const char* name : {"Label1", "Label2"}) EXPECT_EQ(f.label(name)->buddy(), nullptr);

  f.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window.widget()));
  // The first characters of the captions: Ok, Cancel, Folder QOR, Ini untuk and the three dots.
  for (char key : QByteArray("OCFI.")) {
    if (key == 0) continue;
    QTest::keyClick(&f.window.widget(), key, Qt::AltModifier);
  }
  EXPECT_EQ(f.clicks(), 0);
}

// Rows of the image that hold ink, counted as separate horizontal bands.
int inkBands(const QImage& image) {
  // The bottom right pixel is taken as background, so the text must not reach that corner.
  const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
  int bands = 0;
  bool inBand = false;
  for (int y = 0; y < image.height(); ++y) {
    bool ink = false;
    for (int x = 0; x < image.width() && !ink; ++x) ink = image.pixel(x, y) != background;
    // A band starts only where an inked row follows a blank one: blank, ink, ink, blank, ink
    // counts as 2. Lines that touch would merge into one band.
    if (ink && !inBand) ++bands;
    inBand = ink;
  }
  return bands;
}

TEST(WindowLayout, ExplanationShowsAsThreeWholeLines) {
  WindowFixture f;
  QLabel* label2 = f.label("Label2");
  // grab() renders the label without the window being shown.
  const QImage image = label2->grab().toImage();
  EXPECT_EQ(inkBands(image), 3);

  // Nothing is cut at the right: the last columns stay blank.
  const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
  // The probed column is the last but one, x = 273 in an image 275 pixels wide.
  for (int y = 0; y < image.height(); ++y)
    ASSERT_EQ(image.pixel(image.width() - 2, y), background) << "ink at the right edge, row " << y;
}

TEST(WindowLayout, DialogFontFitsTheLayout) {
  WindowFixture f;
  const QFontMetrics label2(f.label("Label2")->font());
  const QFontMetrics label1(f.label("Label1")->font());
  const QFontMetrics box(f.txtDrive()->font());
  // QFontInfo names the font really in use, which may differ from the one requested, so a failure
  // on another machine tells which font was measured.
  const std::string family = QFontInfo(f.label("Label2")->font()).family().toStdString();
  SCOPED_TRACE("font in use: " + family);

  int widest = 0;
  for (const QString& line : kLabel2Text.split(QStringLiteral("\r\n")))
    widest = std::max(widest, label2.horizontalAdvance(line));
  EXPECT_LE(widest, 275);
  // Three lines take one full height plus two baseline steps: with a height and spacing of 15 that
  // is 15 + 30 = 45, which just fits.
  EXPECT_LE(label2.height() + 2 * label2.lineSpacing(), 45);
  EXPECT_LE(label1.horizontalAdvance(QStringLiteral("Folder QOR :")), 65);
  EXPECT_LE(label1.height(), 17);

  // The box's text area (inside the frame) holds one line.
  QStyleOptionFrame option;
  // initFrom() fills in the widget's general state; the frame width is asked of the style, since
  // the contents rectangle depends on it.
  option.initFrom(f.txtDrive());
  option.rect = f.txtDrive()->rect();
  option.lineWidth = f.txtDrive()->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option,
                                                        f.txtDrive());
  const QRect text = f.txtDrive()->style()->subElementRect(QStyle::SE_LineEditContents, &option,
                                                           f.txtDrive());
  EXPECT_LE(box.height(), 19);
  EXPECT_GE(text.height(), box.height());

  for (const char* name : {"Command1", "Command2", "Command3"}) {
    QPushButton* button = f.button(name);
    // Leaves two pixels on each side, so the 24 wide browse button has 20 for its dots.
    EXPECT_LE(QFontMetrics(button->font()).horizontalAdvance(button->text()),
              button->width() - 4)
        << name;
  }
}

// The icon is compiled in as pixels; it must be the picture the .png (the menu's icon) shows.
TEST(WindowLayout, WindowCarriesTheProgramIcon) {
  WindowFixture f;
  const QIcon icon = f.window.widget().windowIcon();
  ASSERT_FALSE(icon.isNull());
  // Both pictures are brought to the same format, so equal pixels compare as equal numbers.
  const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(image.size(), QSize(32, 32));
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);    // transparent corner
  EXPECT_EQ(qAlpha(image.pixel(16, 16)), 255);  // solid middle
  const QImage png =
      QImage(QStringLiteral(LORVANTA_ICON_PNG)).convertToFormat(QImage::Format_ARGB32);
  // Fatal, because the loops below use the size of one picture to read both.
  ASSERT_EQ(png.size(), image.size()) << LORVANTA_ICON_PNG;
  for (int y = 0; y < png.height(); ++y)
    for (int x = 0; x < png.width(); ++x)
      ASSERT_EQ(image.pixel(x, y), png.pixel(x, y)) << "pixel " << x << ", " << y;
}

}  // namespace
}  // namespace lorvanta::testing
