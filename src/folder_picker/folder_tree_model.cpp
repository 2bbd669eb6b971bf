/*
 * Builds the folder tree lazily from heap nodes that know their parent and row, so a model index
 * carries just a node pointer. The constructor lays down the fixed top; the view's canFetchMore
 * and fetchMore then read one directory at a time through list(), once per node. indexForPath
 * walks the same nodes by name, listing on the way. Nodes are only appended and live as long as
 * the model, which keeps the pointers inside indexes valid.
 */
#include "folder_picker/folder_tree_model.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QStringList>

namespace lorvanta {

namespace {

// "/" already ends in the separator, so childPath("/", "usr") is "/usr", not "//usr". An empty
// name gives the folder with its trailing slash, which isInside relies on.
QString childPath(const QString& parent, const QString& name) {
  return parent.endsWith(u'/') ? parent + name : parent + u'/' + name;
}

// Comparing with the slash included keeps siblings apart: "/home/ab" does not start with
// "/home/a/", so it is not inside "/home/a".
bool isInside(const QString& path, const QString& folder) {
  return path == folder || path.startsWith(childPath(folder, QString()));
}

}  // namespace

FolderTreeModel::FolderTreeModel(QObject* parent) : QAbstractItemModel(parent) {
  const QFileIconProvider provider;
  folderIcon_ = QIcon::fromTheme(QStringLiteral("folder"), provider.icon(QFileIconProvider::Folder));
  computerIcon_ =
      QIcon::fromTheme(QStringLiteral("computer"), provider.icon(QFileIconProvider::Computer));
  driveIcon_ =
      QIcon::fromTheme(QStringLiteral("drive-harddisk"), provider.icon(QFileIconProvider::Drive));
  homeIcon_ = QIcon::fromTheme(QStringLiteral("user-home"), folderIcon_);

  // The root and "Computer" count as listed because their children are set here by hand. Both have
  // an empty path, which QDir would take as the current directory if list() ran on them.
  root_.listed = true;
  computer_ = addChild(root_, Kind::Computer, QStringLiteral("Computer"), QString());
  computer_->listed = true;
  addChild(*computer_, Kind::FileSystemRoot, QStringLiteral("/"), QStringLiteral("/"));
  const QString home = QDir::cleanPath(QDir::homePath());
  // A home of "/" would repeat the entry above.
  if (home != QStringLiteral("/") && QFileInfo(home).isDir())
    addChild(*computer_, Kind::Home, QStringLiteral("Home"), home);
}

FolderTreeModel::~FolderTreeModel() = default;

FolderTreeModel::Node* FolderTreeModel::nodeOf(const QModelIndex& index) const {
  // The invalid index stands for the hidden root, whose children are the top-level rows.
  if (!index.isValid()) return const_cast<Node*>(&root_);
  return static_cast<Node*>(index.internalPointer());
}

QModelIndex FolderTreeModel::indexOf(const Node* node) const {
  if (node == nullptr || node == &root_) return {};
  return createIndex(node->row, 0, const_cast<Node*>(node));
}

// Sends no model signals: once a view may be attached, callers must wrap it in beginInsertRows and
// endInsertRows. The row is taken before the append, so it equals the node's position in its
// parent.
FolderTreeModel::Node* FolderTreeModel::addChild(Node& parent, Kind kind, const QString& name,
                                                 const QString& path) {
  auto node = std::make_unique<Node>();
  node->kind = kind;
  node->name = name;
  node->path = path;
  node->parent = &parent;
  node->row = static_cast<int>(parent.children.size());
  parent.children.push_back(std::move(node));
  return parent.children.back().get();
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
  const Node* node = nodeOf(parent);
  if (column != 0 || row < 0 || row >= static_cast<int>(node->children.size())) return {};
  return createIndex(row, 0, node->children[static_cast<std::size_t>(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  return indexOf(nodeOf(child)->parent);
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  return static_cast<int>(nodeOf(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const { return 1; }

QIcon FolderTreeModel::iconOf(Kind kind) const {
  switch (kind) {
    case Kind::Computer: return computerIcon_;
    case Kind::FileSystemRoot: return driveIcon_;
    case Kind::Home: return homeIcon_;
    case Kind::Folder: break;
  }
  return folderIcon_;
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Node* node = nodeOf(index);
  switch (role) {
    case Qt::DisplayRole: return node->name;
    case Qt::DecorationRole: return iconOf(node->kind);
    case Qt::ToolTipRole: return node->path.isEmpty() ? QVariant() : QVariant(node->path);
    default: return {};
  }
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const {
  const Node* node = nodeOf(parent);
  // Unlisted folders may have subfolders; the expander goes once they prove empty.
  return node->listed ? !node->children.empty() : true;
}

bool FolderTreeModel::canFetchMore(const QModelIndex& parent) const {
  return !nodeOf(parent)->listed;
}

void FolderTreeModel::fetchMore(const QModelIndex& parent) { list(*nodeOf(parent)); }

void FolderTreeModel::list(Node& node) {
  if (node.listed) return;
  // Set before the directory is read, so an empty or unreadable folder is not read again, and
  // hasChildren already answers false when dataChanged is sent below.
  node.listed = true;
  const QStringList names =
      QDir(node.path).entryList(QDir::Dirs | QDir::NoDotAndDotDot,
                                QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
  if (names.isEmpty()) {
    // Let the view drop the expander it showed on a guess.
    const QModelIndex index = indexOf(&node);
    emit dataChanged(index, index);
    return;
  }
  // The last row is inclusive: three names announce rows 0 to 2. Starting at 0 holds because
  // childNamed lists a folder before it appends to it.
  beginInsertRows(indexOf(&node), 0, static_cast<int>(names.size()) - 1);
  for (const QString& name : names) addChild(node, Kind::Folder, name, childPath(node.path, name));
  endInsertRows();
}

FolderTreeModel::Node* FolderTreeModel::childNamed(Node& node, const QString& name) {
  list(node);
  for (const auto& child : node.children)
    if (child->name == name) return child.get();
  const QString path = childPath(node.path, name);
  if (!QFileInfo(path).isDir()) return nullptr;
  // Hidden or newly made: shown after the listed folders.
  const int row = static_cast<int>(node.children.size());
  beginInsertRows(indexOf(&node), row, row);
  Node* added = addChild(node, Kind::Folder, name, path);
  endInsertRows();
  return added;
}

QModelIndex FolderTreeModel::computerIndex() const { return indexOf(computer_); }

QString FolderTreeModel::pathOf(const QModelIndex& index) const {
  return index.isValid() ? nodeOf(index)->path : QString();
}

QModelIndex FolderTreeModel::indexForPath(const QString& path) {
  if (!QDir::isAbsolutePath(path)) return {};
  const QString clean = QDir::cleanPath(path);
  if (!QFileInfo(clean).isDir()) return {};

  // Start from the deepest top folder holding the path: home before "/".
  Node* node = nullptr;
  // The longest matching path wins: with home "/home/u", "/home/u/docs" starts from home and
  // "/etc" from "/".
  for (const auto& top : computer_->children)
    if (isInside(clean, top->path) && (node == nullptr || top->path.size() > node->path.size()))
      node = top.get();
  if (node == nullptr) return {};

  // From "/home/u", the path "/home/u/docs/x" leaves "/docs/x", which splits into "docs" and "x";
  // the empty part before the first slash is skipped. A path equal to the top folder leaves no
  // names and yields that folder itself.
  const QStringList names = clean.mid(node->path.size()).split(u'/', Qt::SkipEmptyParts);
  for (const QString& name : names) {
    node = childNamed(*node, name);
    if (node == nullptr) return {};
  }
  return indexOf(node);
}

}  // namespace lorvanta
