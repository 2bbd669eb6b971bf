// lorvanta-bare-window: the least a Qt Widgets program does to show a window,
// the floor the program's start and memory are measured against.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle("Lorvanta");
  window.show();
  return QApplication::exec();
}
