// What the window's handlers need of the toolkit's window: implemented once per
// toolkit (main_window_qt.cpp, main_window_win32.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "folder_picker/owner_window.h"
#include "registration/registration_view.h"

namespace lorvanta {

// The folder dialog's owner and the registration's view, whose text the
// handlers also set.
class MainWindowView : public OwnerWindow, public RegistrationView {
 public:
  virtual void setDriveText(const std::u16string& text) = 0;
};

}  // namespace lorvanta
