#include "window/message_box_qt.h"

#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

#include "window/design.h"

namespace lorvanta {

void showMessageBox(QWidget* owner, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdU16String(std::u16string(kApplicationTitle)),
                  text, QMessageBox::Ok, owner);
  // Texts such as "Insert gagal." + CR LF + a reason must never be read as HTML.
  box.setTextFormat(Qt::PlainText);
  // Some desktop themes put a stock picture on the OK button; the box has none.
  box.button(QMessageBox::Ok)->setIcon(QIcon());
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace lorvanta
