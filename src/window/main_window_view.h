// What the window's handlers need of the toolkit's window: implemented once per
// toolkit (main_window_qt.cpp, main_window_win32.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "folder_picker/owner_window.h"

namespace lorvanta {

class MainWindowView : public OwnerWindow {
 public:
  virtual ~MainWindowView() = default;
  virtual std::u16string driveText() const = 0;
  virtual void setDriveText(const std::u16string& text) = 0;
  // Modal box owned by the window: one OK button, no icon, caption "Lorvanta".
  virtual void showMessage(const std::u16string& text) = 0;
  // Closes the window; being the only one, that ends the program with status 0.
  virtual void close() = 0;
};

}  // namespace lorvanta
