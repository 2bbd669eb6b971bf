// Keeps a top-level window off the task bar. Qt has no flag for it on X11, so
// the window's _NET_WM_STATE gets _NET_WM_STATE_SKIP_TASKBAR before it is mapped;
// Qt merges its own states into that property when it maps the window.
// On other Qt platforms (offscreen, wayland) this does nothing.
#pragma once

class QWidget;

namespace lorvanta {

void skipTaskbar(QWidget& topLevel);

}  // namespace lorvanta
