// The system's one kind of message box on Qt: modal, owned by a window, caption
// "Lorvanta", no icon, a single OK button; the text is shown as plain text.
#pragma once

#include <QString>

class QWidget;

namespace lorvanta {

void showMessageBox(QWidget* owner, const QString& text);

}  // namespace lorvanta
