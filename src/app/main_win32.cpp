// Lorvanta.exe: COM for the shell dialog and ADO, then the one window until it
// is closed. An error that escapes a handler is shown and ends the program.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "common/utf16.h"
#include "registration/database_access.h"
#include "window/design.h"
#include "window/frm_selvandor.h"
#include "window/main_window_win32.h"

namespace {

constexpr int kEscapedErrorStatus = 1;

class ComApartment {
 public:
  ComApartment() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (FAILED(hr)) throw std::runtime_error("COM could not be initialised.");
  }
  ~ComApartment() { CoUninitialize(); }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
};

std::u16string describe(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const lorvanta::DatabaseError& e) {
    return e.description();
  } catch (const std::bad_alloc&) {
    return u"Out of memory.";
  } catch (const std::exception& e) {
    return lorvanta::fromUtf8(e.what());
  } catch (...) {
    return u"An unexpected error occurred.";
  }
}

void report(const std::u16string& text) {
  const std::wstring body(text.begin(), text.end());
  const std::wstring caption(lorvanta::kApplicationTitle.begin(),
                             lorvanta::kApplicationTitle.end());
  MessageBoxW(nullptr, body.c_str(), caption.c_str(), MB_OK);
}

int runProgram(HINSTANCE instance) {
  ComApartment com;
  // The version 6 controls the manifest asks for.
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  const std::unique_ptr<lorvanta::DatabaseAccess> database = lorvanta::makePlatformDatabaseAccess();
  lorvanta::Win32MainWindow window(instance);
  lorvanta::FrmSelvandor form(window, *database);
  window.bind(form);
  form.onLoad();
  window.show();
  window.run();
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  try {
    return runProgram(instance);
  } catch (...) {
    report(describe(std::current_exception()));
    return kEscapedErrorStatus;
  }
}
