#include "window/main_window_win32.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "window/design.h"
#include "window/dialog_font_win32.h"
#include "window/frm_selvandor.h"
#include "window/icon_resource.h"

namespace lorvanta {

namespace {

// Control identifiers stay clear of IDOK and IDCANCEL, which the dialog
// keyboard sends and which this window ignores.
constexpr int kFirstControlId = 100;

// wchar_t is 16 bits wide on Windows, so UTF-16 units are copied one for one.
std::wstring wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

const wchar_t* className(ControlKind kind) {
  switch (kind) {
    case ControlKind::Label: return L"Static";
    case ControlKind::TextBox: return L"Edit";
    case ControlKind::Button: return L"Button";
  }
  return L"Static";
}

DWORD controlStyle(ControlKind kind) {
  constexpr DWORD kCommon = WS_CHILD | WS_VISIBLE;
  switch (kind) {
    case ControlKind::Label: return kCommon | SS_LEFT | SS_NOPREFIX;  // '&' is no access key
    // WS_TABSTOP lets Tab and GetNextDlgTabItem() reach the control; labels go without it.
    case ControlKind::TextBox: return kCommon | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
    case ControlKind::Button: return kCommon | WS_TABSTOP | BS_PUSHBUTTON;
  }
  return kCommon;
}

// Enter and Esc press nothing in this window, not even a focused button,
// which the dialog keyboard would otherwise press.
bool isEnterOrEsc(const MSG& msg) {
  // WM_CHAR carries a character rather than a key code, but carriage return is 13 and escape 27,
  // the same values as VK_RETURN and VK_ESCAPE.
  const bool key = msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR;
  return key && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE);
}

int screenDpi() {
  HDC screen = GetDC(nullptr);
  // 96 is the fallback, as a dpi of 0 would shrink the whole layout to nothing.
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

void registerClass(HINSTANCE instance, const wchar_t* name, WNDPROC proc, HICON icon) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hIcon = icon;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // Windows takes a system colour index plus one in place of a brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = name;
  // A class left from an earlier window in this process is used again rather than treated as an
  // error.
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error("The window class could not be registered.");
}

}  // namespace

MainWindowWin32::MainWindowWin32(HINSTANCE instance) : instance_(instance) {
  // The icon is optional: a build without the resource shows the system's.
  icon_ = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(LORVANTA_ICON_RESOURCE),
                                        IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  registerClass(instance, kOwnerWindowClass, DefWindowProcW, icon_);
  registerClass(instance, kMainWindowClass, windowProc, icon_);

  // Never shown: an owned window gets no task-bar button.
  owner_ = CreateWindowExW(0, kOwnerWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           instance, nullptr);
  if (!owner_) throw std::runtime_error("The owner window could not be created.");

  const int dpi = screenDpi();
  constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
  constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE;
  RECT frame{0, 0, twipsToPixels(kFrmSelvandor.clientWidth, dpi),
             twipsToPixels(kFrmSelvandor.clientHeight, dpi)};
  AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  const std::wstring caption = wide(kFrmSelvandor.caption);
  window_ = CreateWindowExW(kExStyle, kMainWindowClass, caption.c_str(), kStyle, 0, 0,
                            frame.right - frame.left, frame.bottom - frame.top, owner_, nullptr,
                            instance, this);
  if (!window_) throw std::runtime_error("The main window could not be created.");
  if (icon_) {
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  }
  font_ = createDialogFont(dpi);
  SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  createControls(dpi);
}

MainWindowWin32::~MainWindowWin32() {
  if (window_) DestroyWindow(window_);
  if (owner_) DestroyWindow(owner_);
  if (font_) DeleteObject(font_);
}

void MainWindowWin32::createControls(int dpi) {
  // Creation order is the Z order, which is the order Tab follows.
  std::array<std::size_t, kFrmSelvandorControls.size()> order{};
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [](std::size_t a, std::size_t b) {
    return kFrmSelvandorControls[a].tabIndex < kFrmSelvandorControls[b].tabIndex;
  });
  for (const std::size_t index : order) {
    const ControlDesign& c = kFrmSelvandorControls[index];
    const DWORD exStyle = c.kind == ControlKind::TextBox ? WS_EX_CLIENTEDGE : 0;
    const std::wstring text = wide(c.caption);
    HWND control = CreateWindowExW(
        exStyle, className(c.kind), text.c_str(), controlStyle(c.kind), twipsToPixels(c.left, dpi),
        twipsToPixels(c.top, dpi), twipsToPixels(c.width, dpi), twipsToPixels(c.height, dpi),
        window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + index)),
        instance_, nullptr);
    if (!control) throw std::runtime_error("A control of the main window could not be created.");
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    if (c.name == kTxtDrive) {
      txtDrive_ = control;
      SendMessageW(control, EM_SETLIMITTEXT, 0, 0);  // no limit on the text's length
    }
  }
}

void MainWindowWin32::load() { form_->onLoad(); }

void MainWindowWin32::show() {
  RECT rect;
  GetWindowRect(window_, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  SetWindowPos(window_, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(window_, SW_SHOWNORMAL);
  SetFocus(GetNextDlgTabItem(window_, nullptr, FALSE));
  UpdateWindow(window_);
}

void MainWindowWin32::run() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (window_ && isEnterOrEsc(msg) && (msg.hwnd == window_ || IsChild(window_, msg.hwnd)))
      continue;
    if (window_ && IsDialogMessageW(window_, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (escapedError_) std::rethrow_exception(escapedError_);
}

std::uintptr_t MainWindowWin32::nativeHandle() const {
  return reinterpret_cast<std::uintptr_t>(window_);
}

std::u16string MainWindowWin32::driveText() const {
  const int length = GetWindowTextLengthW(txtDrive_);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(txtDrive_, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return std::u16string(text.begin(), text.end());
}

void MainWindowWin32::setDriveText(const std::u16string& text) {
  if (!SetWindowTextW(txtDrive_, wide(text).c_str()))
    throw std::runtime_error("The folder text could not be set.");
}

void MainWindowWin32::showMessage(const std::u16string& text) {
  const std::wstring caption = wide(kApplicationTitle);
  MessageBoxW(window_, wide(text).c_str(), caption.c_str(), MB_OK);
}

void MainWindowWin32::close() {
  if (window_) DestroyWindow(window_);
}

LRESULT CALLBACK MainWindowWin32::windowProc(HWND hwnd, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<MainWindowWin32*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    self->window_ = nullptr;
    self->txtDrive_ = nullptr;
    PostQuitMessage(0);
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  if (!self->window_) self->window_ = hwnd;
  return self->handle(message, wParam, lParam);
}

LRESULT MainWindowWin32::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && lParam != 0) onCommand(LOWORD(wParam));
      return 0;
    case WM_ACTIVATE:
      // A modal box or the folder dialog takes the focus; give it back where it was.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        focusWhenInactive_ = IsChild(window_, focus) ? focus : nullptr;
      } else {
        SetFocus(focusWhenInactive_ ? focusWhenInactive_
                                    : GetNextDlgTabItem(window_, nullptr, FALSE));
      }
      return 0;
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

void MainWindowWin32::onCommand(int controlId) {
  const int index = controlId - kFirstControlId;
  if (!form_ || index < 0 || index >= static_cast<int>(kFrmSelvandorControls.size())) return;
  const std::string_view name = kFrmSelvandorControls[static_cast<std::size_t>(index)].name;
  // An error may not unwind through the system's window code: it is kept and
  // thrown again from run(), once the loop has ended.
  try {
    if (name == kCommand1) form_->onCommand1Click();
    else if (name == kCommand2) form_->onCommand2Click();
    else if (name == kCommand3) form_->onCommand3Click();
  } catch (...) {
    escapedError_ = std::current_exception();
    PostQuitMessage(1);
  }
}

}  // namespace lorvanta
