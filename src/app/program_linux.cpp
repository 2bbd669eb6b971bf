#include "app/program_linux.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "database_access/whole_file_check_linux.h"
#include "window/busy_cursor_qt.h"
#include "window/fontconfig_setup_thread.h"
#include "window/frm_selvandor.h"
#include "window/handler_guard_qt.h"
#include "window/look_qt.h"
#include "window/main_window_qt.h"

namespace lorvanta {

namespace {

bool isSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// The toolkit aborts when it finds no display; say what is missing instead.
// Only where it would look for X11 or Wayland: another platform chosen
// (offscreen, say) needs neither.
bool reportMissingDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const std::string_view chosen = platform != nullptr ? platform : "";
  if (!chosen.empty() && !chosen.starts_with("xcb") && !chosen.starts_with("wayland")) return false;
  if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY")) return false;
  std::fprintf(stderr,
               "lorvanta: cannot open the window: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is "
               "set).\nRun it in a desktop session, or without a window: lorvanta --folder PATH --no-window "
               "(see 'lorvanta --help').\n");
  return true;
}

}  // namespace

int runWindow() {
  if (reportMissingDisplay()) return 1;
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
