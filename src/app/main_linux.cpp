// lorvanta: the window frmSelvandor on Qt. The program takes no arguments.
#include <QApplication>

#include "registration/database_access.h"
#include "window/frm_selvandor.h"
#include "window/handler_guard_qt.h"
#include "window/look_qt.h"
#include "window/main_window_qt.h"

int main() {
  // Command-line arguments are not the program's: Qt sees only the name.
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
  window.show();
  return QApplication::exec();
}
