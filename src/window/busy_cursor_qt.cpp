#include "window/busy_cursor_qt.h"

#include <xcb/xcb.h>

#include <QCursor>
#include <QGuiApplication>

namespace lorvanta {

namespace {

// The cursor change sent now: no event is processed while the handler runs
// (a click or a close must not come in the middle of the check).
void sendToDisplay() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 != nullptr && x11->connection() != nullptr) xcb_flush(x11->connection());
}

}  // namespace

WholeFileCheckObserver busyCursorWhileChecking() {
  return [busy = false](const WholeFileCheck& state) mutable {
    if (state.finished && busy) {
      QGuiApplication::restoreOverrideCursor();
      sendToDisplay();
      busy = false;
    } else if (!state.finished && !busy) {
      QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
      sendToDisplay();
      busy = true;
    }
  };
}

}  // namespace lorvanta
