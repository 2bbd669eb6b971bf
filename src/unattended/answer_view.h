// The registration's window without a screen: the folder box holds the folder
// given, and the message it would show is kept to be printed.
#pragma once

#include <string>

#include "registration/registration_view.h"

namespace lorvanta {

class AnswerView : public RegistrationView {
 public:
  explicit AnswerView(std::u16string folder) : folder_(std::move(folder)) {}

  std::u16string driveText() const override { return folder_; }
  void showMessage(const std::u16string& text) override { message_ = text; }
  void close() override { closed_ = true; }

  const std::u16string& message() const { return message_; }
  bool closed() const { return closed_; }

 private:
  std::u16string folder_;
  std::u16string message_;
  bool closed_ = false;
};

}  // namespace lorvanta
