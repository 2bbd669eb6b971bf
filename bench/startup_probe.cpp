// lorvanta-startup-probe: the program's own start plus a watch on the window:
// after its first paint it writes "shown <txtDrive>" on stdout and ends. The
// parent times exec to that line.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/program_linux.h"
#include "common/utf16.h"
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
  std::unique_ptr<FirstPaint> firstPaint;
  return lorvanta::runProgram([&](lorvanta::MainWindowQt& window) {
    firstPaint = std::make_unique<FirstPaint>(window);
    window.widget().installEventFilter(firstPaint.get());
  });
}
