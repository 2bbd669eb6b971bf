// frmSelvandor on Qt: a fixed-size dialog-style top-level QWidget built from the
// design table. Handlers run inside the error guard of handler_guard_qt.h.
#pragma once

#include <QWidget>
#include <functional>
#include <string_view>

#include "window/main_window_view.h"

class QLineEdit;

namespace lorvanta {

class FrmSelvandor;

struct WindowHandlers {
  std::function<void()> load;
  std::function<void()> command1;  // "Ok"
  std::function<void()> command2;  // "Cancel"
  std::function<void()> command3;  // "..."
};

// The window's top-level widget; Enter and Esc press nothing in it.
class SelvandorWidget final : public QWidget {
 public:
  SelvandorWidget();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class MainWindowQt final : public MainWindowView {
 public:
  MainWindowQt();

  void setHandlers(WindowHandlers handlers);
  // Binds the window's events to frmSelvandor's handlers.
  void bind(FrmSelvandor& form);
  // Runs the load handler. False when it failed (already reported): the
  // program then ends with kEscapedErrorStatus.
  bool load();
  // Shows the window centred on the screen, without a task-bar button.
  void show();

  QWidget& widget() { return widget_; }
  // The control of the design table with this name (its objectName), or nullptr.
  QWidget* control(std::string_view name) const;

  std::u16string driveText() const override;
  void setDriveText(const std::u16string& text) override;
  void showMessage(const std::u16string& text) override;
  void close() override;
  std::uintptr_t nativeHandle() const override;

 private:
  void runClickHandler(const std::function<void()>& handler);

  SelvandorWidget widget_;
  QLineEdit* txtDrive_ = nullptr;
  WindowHandlers handlers_;
};

}  // namespace lorvanta
