// The window as the registration sees it: the folder text the user left in
// txtDrive, and the message shown.
#pragma once

#include <string>

#include "window/main_window_view.h"

namespace lorvanta::bench {

inline constexpr std::u16string_view kTargetFolder = u"C:\\Tarvosel\\QOR54";
inline constexpr std::u16string_view kDone = u"Selesai";

class RecordingView final : public MainWindowView {
 public:
  std::u16string driveText() const override { return std::u16string(kTargetFolder); }
  void setDriveText(const std::u16string&) override {}
  void showMessage(const std::u16string& text) override { message = text; }
  void close() override {}
  std::uintptr_t nativeHandle() const override { return 0; }

  std::u16string message;
};

}  // namespace lorvanta::bench
