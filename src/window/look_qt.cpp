/*
 * Sets the style, palette, font and icon on the application object, so windows created afterwards
 * inherit them.
 */
#include "window/look_qt.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>

#include "lorvanta_icon_pixels.h"

namespace lorvanta {

void applyProgramLook(QApplication& application) {
  // create() returns null when the style is not available; Qt's default style and palette then
  // stay. setStyle() takes ownership of the style.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
    QApplication::setStyle(fusion);
    QApplication::setPalette(fusion->standardPalette());
  }
  QFont font(QString::fromLatin1(kDialogFontFamily));
  font.setPixelSize(kDialogFontPixelSize);
  font.setStyleHint(QFont::SansSerif);
  QApplication::setFont(font);
  // QImage only wraps the pixel array here; the pixmap made from it holds its own data.
  const QImage icon(reinterpret_cast<const uchar*>(kLorvantaIconPixels), kLorvantaIconSize,
                    kLorvantaIconSize, QImage::Format_ARGB32);
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
  application.setApplicationName(QStringLiteral("lorvanta"));
}

}  // namespace lorvanta
