#include "app/program_linux.h"

#include <QApplication>

#include "database_access/whole_file_check_linux.h"
#include "window/busy_cursor_qt.h"
#include "window/fontconfig_setup_thread.h"
#include "window/frm_selvandor.h"
#include "window/handler_guard_qt.h"
#include "window/look_qt.h"
#include "window/main_window_qt.h"

namespace lorvanta {

int runWindow() {
  // The window takes no arguments: Qt sees only the name.
  int argc = 1;
  char name[] = "lorvanta";
  char* argv[] = {name, nullptr};
  FontconfigSetUpThread fontconfig;
  QApplication application(argc, argv);
  fontconfig.wait();
  applyProgramLook(application);
  // The installed menu entry, so that the desktop shows the window under it.
  QGuiApplication::setDesktopFileName(QStringLiteral(LORVANTA_APP_ID));

  const auto database = makePlatformDatabaseAccess(busyCursorWhileChecking());
  MainWindowQt window;
  FrmSelvandor form(window, *database);
  window.bind(form);
  if (!window.load()) return kEscapedErrorStatus;
  window.show();
  return QApplication::exec();
}

}  // namespace lorvanta
