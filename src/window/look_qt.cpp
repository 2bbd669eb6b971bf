#include "window/look_qt.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QStyle>
#include <QStyleFactory>

namespace lorvanta {

void applyProgramLook(QApplication& application) {
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
    QApplication::setStyle(fusion);
    QApplication::setPalette(fusion->standardPalette());
  }
  QFont font(QString::fromLatin1(kDialogFontFamily));
  font.setPixelSize(kDialogFontPixelSize);
  font.setStyleHint(QFont::SansSerif);
  QApplication::setFont(font);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/lorvanta/lorvanta.png")));
  application.setApplicationName(QStringLiteral("lorvanta"));
}

}  // namespace lorvanta
