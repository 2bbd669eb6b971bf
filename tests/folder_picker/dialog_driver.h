// Answers the modal folder dialog from inside its event loop, as a user would.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <functional>

#include "folder_picker/folder_tree_model.h"

namespace lorvanta::testing {

struct OpenDialog {
  QDialog& dialog;
  QTreeView& tree;
  FolderTreeModel& model;

  QString status() const { return dialog.findChild<QLabel*>("statusLine")->text(); }
  QString prompt() const { return dialog.findChild<QLabel*>("prompt")->text(); }
  QPushButton& ok() const {
    return *dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
  }
  QPushButton& cancel() const {
    return *dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
  }
  QString currentPath() const { return model.pathOf(tree.currentIndex()); }
  // The child shown under `parent` with this name, listing `parent` first.
  QModelIndex child(const QModelIndex& parent, const QString& name) const {
    if (model.canFetchMore(parent)) model.fetchMore(parent);
    for (int row = 0; row < model.rowCount(parent); ++row) {
      const QModelIndex index = model.index(row, 0, parent);
      if (index.data().toString() == name) return index;
    }
    return {};
  }
  void select(const QModelIndex& index) const { tree.setCurrentIndex(index); }
};

// Runs `answer` once the folder dialog is open. The answer must close it; if it
// does not, the dialog is cancelled and the test fails.
inline void whenDialogOpens(std::function<void(const OpenDialog&)> answer) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || dialog->objectName() != "folderDialog" || !dialog->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    auto* tree = dialog->findChild<QTreeView*>("folderTree");
    answer({*dialog, *tree, *dynamic_cast<FolderTreeModel*>(tree->model())});
    if (dialog->isVisible()) {
      ADD_FAILURE() << "the answer left the folder dialog open";
      dialog->reject();
    }
  });
  timer->start();
}

}  // namespace lorvanta::testing
