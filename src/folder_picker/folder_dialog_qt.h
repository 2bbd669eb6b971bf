// The Linux shell's modal folder dialog: the prompt above the folder tree, a
// status line below it, OK and Cancel. Talks to its browse callback the way the
// shell's dialog does (BFFM_INITIALIZED, BFFM_SELCHANGED).
#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

#include "folder_picker/item_id_list_linux.h"
#include "folder_picker/shell_operations.h"

class QDialogButtonBox;
class QLabel;
class QTreeView;

namespace lorvanta {

class FolderTreeModel;

class FolderDialog : public QDialog {
 public:
  FolderDialog(QWidget* owner, const BrowseInfoA& info);
  ~FolderDialog() override;

  // Shows the dialog until the user closes it: the accepted item (the caller's
  // to free) or 0 after Cancel.
  ShellHandle browse();

  ShellHandle handle() const { return reinterpret_cast<ShellHandle>(this); }
  // The open dialog with this handle, or nullptr for any other value.
  static FolderDialog* fromHandle(ShellHandle handle);

  // Selects the folder, expanding the tree to it and scrolling it into view;
  // a path that names no folder leaves the selection as it is.
  void selectPath(const QString& path);
  void setStatusText(const QString& text);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void onCurrentChanged();
  bool currentItemAcceptable() const;
  ItemIdList* newItemForCurrent();

  BrowseInfoA info_;
  FolderTreeModel* model_ = nullptr;
  QTreeView* tree_ = nullptr;
  QLabel* status_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
  // Items passed to the callback stay valid until the dialog closes.
  std::vector<std::unique_ptr<ItemIdList>> shownItems_;
};

}  // namespace lorvanta
