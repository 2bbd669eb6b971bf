// Qt's stand-in for a toolkit's standard treatment of an error that escapes an
// event handler: the error's text in a message box, then the program ends with
// a non-zero status.
#pragma once

#include <functional>

class QWidget;

namespace lorvanta {

inline constexpr int kEscapedErrorStatus = 1;

// Runs the handler. When it throws, reports the error in a message box owned by
// `owner` and returns false; the caller then ends the program.
bool runHandlerReportingErrors(QWidget* owner, const std::function<void()>& handler);

}  // namespace lorvanta
