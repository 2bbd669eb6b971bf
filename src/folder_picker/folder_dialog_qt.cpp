/*
 * Shows a modal folder tree that follows the Win32 folder browser's conventions: flags, a callback
 * and item handles. browse() announces the dialog to the callback, runs it and returns a handle to
 * the chosen item, or 0. Each later change of selection updates the OK button and is passed to the
 * callback. A list of open dialogs lets a handle given back by a caller be matched to its dialog.
 */
#include "folder_picker/folder_dialog_qt.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "folder_picker/folder_tree_model.h"

namespace lorvanta {

namespace {

// Dialogs open now; handles are checked against these before use.
std::vector<FolderDialog*>& openDialogs() {
  static std::vector<FolderDialog*> dialogs;
  return dialogs;
}

// Copies at most 259 bytes and a NUL into a MAX_PATH buffer.
void copyDisplayName(const std::string& name, char* buffer) {
  // A name of 300 bytes is cut to 259, with the NUL at index 259, the last place in the buffer.
  const std::size_t length = std::min(name.size(), static_cast<std::size_t>(kMaxPath - 1));
  std::memcpy(buffer, name.data(), length);
  buffer[length] = '\0';
}

}  // namespace

FolderDialog::FolderDialog(QWidget* owner, const BrowseInfoA& info) : QDialog(owner), info_(info) {
  setObjectName(QStringLiteral("folderDialog"));
  setWindowTitle(QStringLiteral("Select Folder"));
  setModal(true);

  auto* prompt = new QLabel(this);
  prompt->setObjectName(QStringLiteral("prompt"));
  // Markup in the caller's title is shown as typed, not interpreted.
  prompt->setTextFormat(Qt::PlainText);
  prompt->setWordWrap(true);
  prompt->setText(info.lpszTitle != nullptr ? QString::fromUtf8(info.lpszTitle) : QString());

  model_ = new FolderTreeModel(this);
  tree_ = new QTreeView(this);
  tree_->setObjectName(QStringLiteral("folderTree"));
  tree_->setHeaderHidden(true);
  tree_->setUniformRowHeights(true);
  tree_->setAnimated(true);
  tree_->setModel(model_);
  prompt->setBuddy(tree_);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("statusLine"));
  status_->setTextFormat(Qt::PlainText);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  status_->setVisible((info.ulFlags & BIF_STATUSTEXT) != 0);

  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  layout->addWidget(tree_, 1);
  layout->addWidget(status_);
  layout->addWidget(buttons_);
  resize(440, 480);

  const QModelIndex computer = model_->computerIndex();
  tree_->expand(computer);
  tree_->setCurrentIndex(computer);
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(currentItemAcceptable());
  // Connected only after the first selection, so the callback hears of no change before
  // BFFM_INITIALIZED. That is why the OK button is set by hand just above.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &FolderDialog::onCurrentChanged);
  tree_->setFocus();

  // Registered as the last step: if the constructor threw earlier, no destructor would run to take
  // the pointer out again.
  openDialogs().push_back(this);
}

FolderDialog::~FolderDialog() {
  auto& dialogs = openDialogs();
  dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), this), dialogs.end());
}

// Compares the handle with those of the open dialogs and never dereferences it, so one from a
// closed dialog gives null.
FolderDialog* FolderDialog::fromHandle(ShellHandle handle) {
  for (FolderDialog* dialog : openDialogs())
    if (dialog->handle() == handle) return dialog;
  return nullptr;
}

ShellHandle FolderDialog::browse() {
  // Called before exec(), so the callback can choose the start folder before the dialog appears.
  if (info_.lpfn != nullptr) info_.lpfn(handle(), BFFM_INITIALIZED, 0, info_.lParam);
  if (exec() != QDialog::Accepted || !currentItemAcceptable()) return 0;
  // The dialog keeps no pointer to this item, unlike those in shownItems_, so it outlives the
  // dialog and must be freed through the returned handle.
  ItemIdList* chosen = newItemForCurrent();
  if (info_.pszDisplayName != nullptr) copyDisplayName(chosen->displayName, info_.pszDisplayName);
  return handleOf(chosen);
}

// An unknown path leaves the selection as it was. A new one goes through onCurrentChanged and so
// reaches the callback too.
void FolderDialog::selectPath(const QString& path) {
  const QModelIndex index = model_->indexForPath(path);
  if (!index.isValid()) return;
  for (QModelIndex above = index.parent(); above.isValid(); above = above.parent())
    tree_->expand(above);
  tree_->setCurrentIndex(index);
  tree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void FolderDialog::setStatusText(const QString& text) { status_->setText(text); }

void FolderDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The start selection may have been made before the tree had its size.
  tree_->scrollTo(tree_->currentIndex(), QAbstractItemView::PositionAtCenter);
}

// With BIF_RETURNONLYFSDIRS an item needs a file system path; without it, any selected item will
// do.
bool FolderDialog::currentItemAcceptable() const {
  if ((info_.ulFlags & BIF_RETURNONLYFSDIRS) == 0) return tree_->currentIndex().isValid();
  return !model_->pathOf(tree_->currentIndex()).isEmpty();
}

ItemIdList* FolderDialog::newItemForCurrent() {
  auto* item = new ItemIdList;
  const QModelIndex current = tree_->currentIndex();
  const QString path = model_->pathOf(current);
  // An item without a path keeps its path member as constructed and carries only the display name.
  if (!path.isEmpty()) item->path = path.toUtf8().toStdString();
  item->displayName = current.data(Qt::DisplayRole).toString().toUtf8().toStdString();
  return item;
}

void FolderDialog::onCurrentChanged() {
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(currentItemAcceptable());
  if (info_.lpfn == nullptr) return;
  // Kept in the dialog so that the handle stays valid after the callback returns.
  shownItems_.emplace_back(newItemForCurrent());
  info_.lpfn(handle(), BFFM_SELCHANGED, static_cast<std::intptr_t>(handleOf(shownItems_.back().get())),
             info_.lParam);
}

}  // namespace lorvanta
