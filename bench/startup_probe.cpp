// lorvanta-startup-probe: the program's start as src/app/main_linux.cpp does
// it, line for line, plus a watch on the window: after its first paint it
// writes "shown <txtDrive>" on stdout and ends. The parent times exec to that line.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>

#include "common/utf16.h"
#include "registration/database_access.h"
#include "window/frm_selvandor.h"
#include "window/handler_guard_qt.h"
#include "window/look_qt.h"
#include "window/main_window_qt.h"

namespace {

class FirstPaint final : public QObject {
 public:
  explicit FirstPaint(const lorvanta::MainWindowQt& window) : window_(window) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      // After the paint event itself has been handled.
      QTimer::singleShot(0, [this] {
        std::printf("shown %s\n", lorvanta::toUtf8(window_.driveText()).c_str());
        std::fflush(stdout);
        QCoreApplication::quit();
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  const lorvanta::MainWindowQt& window_;
  bool seen_ = false;
};

}  // namespace

int main() {
  int argc = 1;
  char name[] = "lorvanta";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  lorvanta::applyProgramLook(application);

  const auto database = lorvanta::makePlatformDatabaseAccess();
  lorvanta::MainWindowQt window;
  lorvanta::FrmSelvandor form(window, *database);
  lorvanta::bindHandlers(window, form);
  if (!window.load()) return lorvanta::kExitStatusOnHandlerError;
  FirstPaint firstPaint(window);
  window.widget().installEventFilter(&firstPaint);
  window.show();
  return QApplication::exec();
}
