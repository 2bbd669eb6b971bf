/*
 * Adds one atom to the window's state list over Qt's own xcb connection, and leaves the window
 * unchanged when there is no such connection or an atom cannot be had.
 */
#include "window/taskbar_x11.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>

namespace lorvanta {

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  // Blocks until the server answers. The reply is allocated by xcb and belongs to the caller, so
  // the atom is copied out before the free.
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

}  // namespace

void skipTaskbar(QWidget& topLevel) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return;
  xcb_connection_t* connection = x11->connection();
  // winId() creates the native window without mapping it.
  const auto window = static_cast<xcb_window_t>(topLevel.winId());
  const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
  const xcb_atom_t skip = internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
  if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE) return;
  // Append keeps the states already in the list, where replace would drop them; the flush then
  // sends the buffered request.
  xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, state, XCB_ATOM_ATOM, 32, 1,
                      &skip);
  xcb_flush(connection);
}

}  // namespace lorvanta
