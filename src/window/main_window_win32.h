// frmSelvandor as a Win32 window built from the design table. A hidden owner
// window keeps it off the task bar while it keeps a normal caption; Tab moves
// the focus as a dialog does, Enter and Esc press nothing.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

#include "window/main_window_view.h"

namespace lorvanta {

class FrmSelvandor;

inline constexpr wchar_t kMainWindowClass[] = L"LorvantaWindow";
inline constexpr wchar_t kOwnerWindowClass[] = L"LorvantaOwner";

class MainWindowWin32 final : public MainWindowView {
 public:
  // Creates the window and its controls, not yet shown.
  explicit MainWindowWin32(HINSTANCE instance);
  ~MainWindowWin32() override;
  MainWindowWin32(const MainWindowWin32&) = delete;
  MainWindowWin32& operator=(const MainWindowWin32&) = delete;

  // The handlers that clicks go to; set before the window is shown.
  void bind(FrmSelvandor& form) { form_ = &form; }
  // Runs frmSelvandor's load handler; an error in it is thrown from here.
  void load();
  // Centred on the screen, with the focus on the first control that takes it.
  void show();
  // Dispatches until the window is gone. An error that escaped a handler
  // ends the loop and is thrown from here, the window still in place.
  void run();

  std::uintptr_t nativeHandle() const override;
  std::u16string driveText() const override;
  void setDriveText(const std::u16string& text) override;
  void showMessage(const std::u16string& text) override;
  void close() override;

 private:
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void onCommand(int controlId);
  void createControls(int dpi);

  HINSTANCE instance_;
  HWND owner_ = nullptr;
  HWND window_ = nullptr;
  HWND txtDrive_ = nullptr;
  HWND focusWhenInactive_ = nullptr;
  HFONT font_ = nullptr;
  HICON icon_ = nullptr;
  FrmSelvandor* form_ = nullptr;
  std::exception_ptr escapedError_;
};

}  // namespace lorvanta
