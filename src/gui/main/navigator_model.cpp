/*
 * Shows the workbench's navigator tree to Qt views without copying it: an index holds a raw
 * TreeNode pointer, and rows and texts are read from the tree on demand. Edits of the tree arrive
 * as observer calls before and after the change and are passed on as Qt's begin and end
 * notifications, so the calls must stay paired. The model registers itself as observer when built
 * and withdraws in its destructor, so the workbench must outlive it.
 */
#include "gui/main/navigator_model.h"

#include <QFont>
#include <QIcon>
#include <QMimeData>
#include <algorithm>

#include "gui/common/qt_pictures.h"

namespace korvex {

NavigatorModel::NavigatorModel(Workbench& wb, QObject* parent)
    : QAbstractItemModel(parent), wb_(wb), tree_(wb.navigator()) {
  wb_.setNavigatorObserver(this);
}

NavigatorModel::~NavigatorModel() { wb_.setNavigatorObserver(nullptr); }

TreeNode* NavigatorModel::node(const QModelIndex& index) const {
  return index.isValid() ? static_cast<TreeNode*>(index.internalPointer()) : nullptr;
}

const std::vector<std::unique_ptr<TreeNode>>& NavigatorModel::childrenOf(
    const QModelIndex& parent) const {
  const TreeNode* p = node(parent);
  // An invalid index stands for the invisible root, whose children are the top-level nodes.
  return p ? p->Children : tree_.top();
}

QModelIndex NavigatorModel::index(int row, int column, const QModelIndex& parent) const {
  const auto& children = childrenOf(parent);
  if (column != 0 || row < 0 || row >= static_cast<int>(children.size())) return {};
  return createIndex(row, 0, children[static_cast<std::size_t>(row)].get());
}

QModelIndex NavigatorModel::parent(const QModelIndex& child) const {
  const TreeNode* n = node(child);
  if (!n) return {};
  // A top-level node has no parent node, and Qt expects an invalid index for it.
  TreeNode* p = tree_.parentOf(n);
  return p ? createIndex(p->row(), 0, p) : QModelIndex();
}

QModelIndex NavigatorModel::indexOf(const TreeNode* n) const {
  return n ? createIndex(n->row(), 0, const_cast<TreeNode*>(n)) : QModelIndex();
}

int NavigatorModel::rowCount(const QModelIndex& parent) const {
  // By Qt's convention only column 0 has children.
  if (parent.column() > 0) return 0;
  return static_cast<int>(childrenOf(parent).size());
}

int NavigatorModel::columnCount(const QModelIndex&) const { return 1; }

Qt::ItemFlags NavigatorModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractItemModel::flags(index);
  const TreeNode* n = node(index);
  // The comparison is by order, so an icon number above kIconNotPlaced also makes a node
  // draggable.
  if (n && !tree_.isTopLevel(n) && n->ImageIndex >= kIconNotPlaced) f |= Qt::ItemIsDragEnabled;
  return f;
}

QStringList NavigatorModel::mimeTypes() const { return {kNodeMimeType}; }

QMimeData* NavigatorModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.isEmpty()) return nullptr;
  const TreeNode* n = node(indexes.front());
  if (!n) return nullptr;
  // The drag carries a position, not a pointer: the fifth node in tree order with the text "A"
  // gives "4", a tab and "A". Only the first of the indexes is used.
  const std::vector<TreeNode*> all = tree_.nodes();
  const auto at = std::find(all.begin(), all.end(), n);
  if (at == all.end()) return nullptr;
  auto* data = new QMimeData;
  data->setData(
      kNodeMimeType,
      (QString::number(at - all.begin()) + "\t" + QString::fromStdString(n->Text)).toUtf8());
  return data;
}

QVariant NavigatorModel::data(const QModelIndex& index, int role) const {
  const TreeNode* n = node(index);
  if (!n) return {};
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(n->Text);
    case Qt::DecorationRole:
      return QIcon(navigatorIcon(n->ImageIndex));
    default:
      return {};
  }
}

void NavigatorModel::aboutToInsert(TreeNode* parent, int row) {
  // Must run while the tree is still unchanged; a null parent means the top level.
  beginInsertRows(indexOf(parent), row, row);
}

void NavigatorModel::inserted(TreeNode*) { endInsertRows(); }

void NavigatorModel::aboutToRemove(TreeNode* n) {
  // Row and parent are read while the node is still in the tree, since removed() is given no node
  // to ask.
  const int row = n->row();
  beginRemoveRows(indexOf(tree_.parentOf(n)), row, row);
}

void NavigatorModel::removed() { endRemoveRows(); }

void NavigatorModel::changed(TreeNode* n) {
  const QModelIndex i = indexOf(n);
  emit dataChanged(i, i);
}

void NavigatorModel::aboutToReset() { beginResetModel(); }

void NavigatorModel::reset() { endResetModel(); }

}  // namespace korvex
