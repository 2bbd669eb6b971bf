// The folder dialog's tree: "Computer" (no file-system path) holding "/" and
// the user's home, each folder listed only when it is first expanded.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QString>
#include <memory>
#include <vector>

namespace lorvanta {

class FolderTreeModel : public QAbstractItemModel {
 public:
  explicit FolderTreeModel(QObject* parent = nullptr);
  ~FolderTreeModel() override;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  QModelIndex computerIndex() const;
  // The item's file-system path; empty for "Computer".
  QString pathOf(const QModelIndex& index) const;
  // The item of an existing folder, listing the folders on the way and adding
  // any the listing leaves out (hidden ones); invalid when no such folder.
  QModelIndex indexForPath(const QString& path);

 private:
  enum class Kind { Computer, FileSystemRoot, Home, Folder };
  struct Node {
    Kind kind = Kind::Folder;
    QString name;
    QString path;
    Node* parent = nullptr;
    int row = 0;
    bool listed = false;
    std::vector<std::unique_ptr<Node>> children;
  };

  Node* nodeOf(const QModelIndex& index) const;
  QModelIndex indexOf(const Node* node) const;
  Node* addChild(Node& parent, Kind kind, const QString& name, const QString& path);
  void list(Node& node);
  Node* childNamed(Node& node, const QString& name);
  QIcon iconOf(Kind kind) const;

  Node root_;
  Node* computer_ = nullptr;
  QIcon computerIcon_, driveIcon_, homeIcon_, folderIcon_;
};

}  // namespace lorvanta
