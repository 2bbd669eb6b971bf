#include "window/handler_guard_qt.h"

#include <QString>
#include <exception>

#include "database_access/database_access.h"
#include "window/message_box_qt.h"

namespace lorvanta {

namespace {

QString textOfCurrentError() {
  try {
    // Rethrows the exception being handled, so this works only when called from inside a catch
    // block; elsewhere it would terminate the program.
    throw;
  } catch (const DatabaseError& error) {
    return QString::fromStdU16String(error.description());
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  } catch (...) {
    return QStringLiteral("An unknown error stopped the program.");
  }
}

}  // namespace

bool runHandlerReportingErrors(QWidget* owner, const std::function<void()>& handler) {
  QString text;
  try {
    // An unset handler counts as success.
    if (handler) handler();
    return true;
  } catch (...) {
    text = textOfCurrentError();
  }
  if (text.isEmpty()) text = QStringLiteral("An error without a description stopped the program.");
  showMessageBox(owner, text);
  return false;
}

}  // namespace lorvanta
