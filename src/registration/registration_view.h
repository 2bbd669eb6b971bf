// What the registration needs of the window it runs in; the window implements
// it (window/main_window_view.h), the unattended run and the tests stand in.
#pragma once

#include <string>

namespace lorvanta {

class RegistrationView {
 public:
  virtual ~RegistrationView() = default;
  // The target folder as the user typed it.
  virtual std::u16string driveText() const = 0;
  // Modal box owned by the window: one OK button, no icon, caption "Lorvanta".
  virtual void showMessage(const std::u16string& text) = 0;
  // Closes the window; being the only one, that ends the program with status 0.
  virtual void close() = 0;
};

}  // namespace lorvanta
