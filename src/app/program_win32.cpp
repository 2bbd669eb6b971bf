#include "app/program_win32.h"

#include <commctrl.h>

#include <exception>
#include <memory>
#include <new>
#include <stdexcept>

#include "app/com_apartment_win32.h"
#include "common/utf16.h"
#include "database_access/database_access.h"
#include "window/design.h"
#include "window/frm_selvandor.h"
#include "window/main_window_win32.h"

namespace lorvanta {

std::u16string describeStoppingError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const DatabaseError& e) {
    return e.description();
  } catch (const std::bad_alloc&) {
    return u"Out of memory.";
  } catch (const std::exception& e) {
    return fromUtf8(e.what());
  } catch (...) {
    return u"An unexpected error occurred.";
  }
}

void reportStoppingError(HWND owner, const std::u16string& text) {
  // A quit message still in the queue would close the box at once.
  MSG pending;
  while (PeekMessageW(&pending, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  // wchar_t is 16 bits on Windows, so the UTF-16 units are copied one for one.
  const std::wstring body(text.begin(), text.end());
  const std::wstring caption(kApplicationTitle.begin(), kApplicationTitle.end());
  MessageBoxW(owner, body.c_str(), caption.c_str(), MB_OK);
}

int runProgram(HINSTANCE instance) {
  try {
    ComApartment com;
    // The version 6 controls the manifest asks for.
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    const std::unique_ptr<DatabaseAccess> database = makePlatformDatabaseAccess();
    MainWindowWin32 window(instance);
    FrmSelvandor form(window, *database);
    window.bind(form);
    // The window stays until the report is closed, as its owner.
    try {
      window.load();
      window.show();
      window.run();
    } catch (...) {
      reportStoppingError(reinterpret_cast<HWND>(window.nativeHandle()),
                          describeStoppingError(std::current_exception()));
      return kEscapedErrorStatus;
    }
    return 0;
  } catch (...) {
    reportStoppingError(nullptr, describeStoppingError(std::current_exception()));
    return kEscapedErrorStatus;
  }
}

}  // namespace lorvanta
