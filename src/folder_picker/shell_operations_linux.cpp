// The shell operations on Linux: our own Qt folder dialog stands in for the
// shell's, item-ID lists are ItemIdList objects, and the 8-bit form of a text
// is UTF-8. A window handle is the address of the window's QWidget.
#include <QApplication>
#include <QWidget>
#include <cstring>
#include <stdexcept>

#include "common/utf16.h"
#include "folder_picker/folder_dialog_qt.h"
#include "folder_picker/item_id_list_linux.h"
#include "folder_picker/shell_operations.h"

namespace lorvanta {

namespace {

// The live widget with this handle, or nullptr (the dialog then has no owner).
QWidget* widgetOf(ShellHandle handle) {
  if (handle == 0) return nullptr;
  const QWidgetList widgets = QApplication::allWidgets();
  for (QWidget* widget : widgets)
    if (reinterpret_cast<ShellHandle>(widget) == handle) return widget;
  return nullptr;
}

class LinuxShellOperations : public ShellOperations {
 public:
  ShellHandle SHBrowseForFolderA(BrowseInfoA* bi) override {
    if (bi == nullptr) return 0;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
      throw std::runtime_error("The folder dialog needs a running QApplication.");
    FolderDialog dialog(widgetOf(bi->hwndOwner), *bi);
    return dialog.browse();
  }

  std::int32_t SHGetPathFromIDListA(ShellHandle pidl, char* pszPath) override {
    if (pszPath == nullptr) return 0;
    const ItemIdList* item = itemOf(pidl);
    // Like the shell: a failed lookup leaves the empty text.
    if (item == nullptr || !item->path || item->path->size() > kMaxPath - 1) {
      pszPath[0] = '\0';
      return 0;
    }
    std::memcpy(pszPath, item->path->c_str(), item->path->size() + 1);
    return 1;
  }

  std::intptr_t SendMessageA(ShellHandle hwnd, std::uint32_t msg, std::uintptr_t wParam,
                             std::intptr_t lParam) override {
    FolderDialog* dialog = FolderDialog::fromHandle(hwnd);
    if (dialog == nullptr || lParam == 0) return 0;
    if (msg == BFFM_SETSELECTIONA) {
      if (wParam != 0) {
        dialog->selectPath(QString::fromUtf8(reinterpret_cast<const char*>(lParam)));
      } else {
        const ItemIdList* item = itemOf(static_cast<ShellHandle>(lParam));
        if (item->path) dialog->selectPath(QString::fromStdString(*item->path));
      }
    } else if (msg == BFFM_SETSTATUSTEXTA) {
      dialog->setStatusText(QString::fromUtf8(reinterpret_cast<const char*>(lParam)));
    }
    return 0;
  }

  char* lstrcatA(char* first, const char* second) override {
    if (first != nullptr && second != nullptr) std::strcat(first, second);
    return first;
  }

  void CoTaskMemFree(ShellHandle pidl) override { delete itemOf(pidl); }

  ShellHandle windowHandle(const OwnerWindow& window) override { return window.nativeHandle(); }

  std::string toAnsi(const std::u16string& text) override { return toUtf8(text); }
  std::u16string fromAnsi(const std::string& text) override { return fromUtf8(text); }
};

}  // namespace

ShellOperations& platformShellOperations() {
  static LinuxShellOperations shell;
  return shell;
}

}  // namespace lorvanta
