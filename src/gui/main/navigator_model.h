#pragma once

#include <QAbstractItemModel>

#include "model/navigator.h"
#include "workbench/workbench.h"

namespace korvex {

inline constexpr const char* kNodeMimeType = "application/x-korvex-node";

// The core navigator tree as a read-only Qt item model.
class NavigatorModel : public QAbstractItemModel, public NavigatorObserver {
 public:
  explicit NavigatorModel(Workbench& wb, QObject* parent = nullptr);
  ~NavigatorModel() override;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // A node not yet placed can be dragged onto the field; the drag carries its place in tree
  // order and its text (nodeMimeType).
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

  // Null for an invalid index, so callers must check before using the result.
  TreeNode* node(const QModelIndex& index) const;
  // The reverse of node(): null gives the invalid index, which Qt takes as the root.
  QModelIndex indexOf(const TreeNode* node) const;

  void aboutToInsert(TreeNode* parent, int row) override;
  void inserted(TreeNode*) override;
  void aboutToRemove(TreeNode* node) override;
  void removed() override;
  void changed(TreeNode* node) override;
  void aboutToReset() override;
  void reset() override;

 private:
  const std::vector<std::unique_ptr<TreeNode>>& childrenOf(const QModelIndex& parent) const;
  Workbench& wb_;
  const Navigator& tree_;
};

}  // namespace korvex
