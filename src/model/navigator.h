#pragma once

#include <memory>
#include <string>
#include <vector>

namespace korvex {

// Icons of the navigator's three 16 x 16 images.
inline constexpr int kIconGroup = 0;
inline constexpr int kIconPlaced = 1;
inline constexpr int kIconNotPlaced = 2;

struct TreeNode {
  std::string Text;
  int ImageIndex = kIconGroup;
  int SelectedIndex = kIconGroup;
  int Data = 0;     // a chip group's number while its nodes are made
  int Element = 0;  // while placed: the element's index
  TreeNode* Parent = nullptr;
  std::vector<std::unique_ptr<TreeNode>> Children;

  void setIcon(int icon) { ImageIndex = SelectedIndex = icon; }
  int row() const;
};

// Told about every change, so that a view of the tree can follow it.
class NavigatorObserver {
 public:
  virtual ~NavigatorObserver() = default;
  virtual void aboutToInsert(TreeNode* /*parent*/, int /*row*/) {}
  virtual void inserted(TreeNode* /*node*/) {}
  virtual void aboutToRemove(TreeNode* /*node*/) {}
  virtual void removed() {}
  virtual void changed(TreeNode* /*node*/) {}
  virtual void aboutToReset() {}
  virtual void reset() {}
};

// The navigator tree: chip groups with their element nodes, and the special group.
class Navigator {
 public:
  Navigator() = default;
  Navigator(const Navigator&) = delete;
  Navigator& operator=(const Navigator&) = delete;

  void setObserver(NavigatorObserver* o) { observer_ = o; }

  const std::vector<std::unique_ptr<TreeNode>>& top() const { return root_.Children; }
  bool empty() const { return root_.Children.empty(); }

  // Nodes in tree order: each node followed by its children.
  std::vector<TreeNode*> nodes() const;
  TreeNode* first() const { return empty() ? nullptr : root_.Children.front().get(); }
  // The node after n in tree order, or null.
  TreeNode* next(const TreeNode* n) const;

  TreeNode* selected = nullptr;

  // parent null: top level. row -1: at the end.
  TreeNode* insert(TreeNode* parent, int row, std::string text, int icon = kIconGroup);
  void remove(TreeNode* node);  // with its children
  void clear();
  void iconChanged(TreeNode* node);
  int depth(const TreeNode* node) const;
  bool isTopLevel(const TreeNode* node) const { return node->Parent == &root_; }
  // The parent node, null for a top-level node.
  TreeNode* parentOf(const TreeNode* node) const {
    return isTopLevel(node) ? nullptr : node->Parent;
  }

 private:
  void collect(const TreeNode& n, std::vector<TreeNode*>& out) const;
  TreeNode root_;
  NavigatorObserver* observer_ = nullptr;
};

}  // namespace korvex
