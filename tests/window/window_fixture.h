// A frmSelvandor window with counting (or throwing) handlers, and helpers to
// answer the modal boxes it opens.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

#include "window/main_window_qt.h"

namespace lorvanta::testing {

// Several defaults are the opposite of what the tests expect, such as Information and
// buttonHasIcon, so a record that was not filled in cannot pass for a correct box.
struct BoxSeen {
  bool seen = false;
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::Information;
  int buttons = 0;
  bool buttonHasIcon = true;
  QWidget* parent = nullptr;
  Qt::TextFormat format = Qt::AutoText;
  bool modal = false;
};

// Waits for the next modal message box, records it and presses its OK button.
inline void answerNextMessageBox(BoxSeen& seen) {
  // The timer lives on the heap because it must outlast this call; it deletes itself after the
  // answer.
  auto* timer = new QTimer;
  timer->setInterval(10);
  // seen is held by reference, so it must stay alive until the box has been answered.
  QObject::connect(timer, &QTimer::timeout, [timer, &seen] {
    // Null both when nothing is modal and when the modal widget is no message box; either way the
    // next tick tries again.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    seen.seen = true;
    seen.caption = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.buttons = static_cast<int>(box->buttons().size());
    seen.buttonHasIcon = !box->buttons().isEmpty() && !box->buttons().front()->icon().isNull();
    seen.parent = box->parentWidget();
    seen.format = box->textFormat();
    seen.modal = box->isModal();
    // Deletion is deferred, so the running lambda and its captures survive the click that closes
    // the box.
    timer->deleteLater();
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
  });
  timer->start();
}

class WindowFixture {
 public:
  WindowFixture() {
    window.setHandlers({[this] { ++loads; }, [this] { ++oks; }, [this] { ++cancels; },
                        [this] { ++browses; }});
  }

  QLabel* label(const char* name) { return qobject_cast<QLabel*>(window.control(name)); }
  QPushButton* button(const char* name) {
    return qobject_cast<QPushButton*>(window.control(name));
  }
  QLineEdit* txtDrive() { return qobject_cast<QLineEdit*>(window.control("txtDrive")); }
  // loads is left out, since the load step is not a click.
  int clicks() const { return oks + cancels + browses; }

  MainWindowQt window;
  int loads = 0, oks = 0, cancels = 0, browses = 0;
};

}  // namespace lorvanta::testing
