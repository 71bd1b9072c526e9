/*
 * Keeps a tree of owned nodes under a hidden root and tells an optional observer before and after
 * nodes are inserted, removed or cleared. nodes() and next() walk depth first, parent before
 * children. Rows are not stored: row() searches the parent's children, so siblings need no
 * renumbering.
 */
#include "model/navigator.h"

#include <algorithm>

namespace korvex {

int TreeNode::row() const {
  if (!Parent) return 0;
  const auto& siblings = Parent->Children;
  for (std::size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == this) return static_cast<int>(i);
  }
  return -1;
}

void Navigator::collect(const TreeNode& n, std::vector<TreeNode*>& out) const {
  for (const auto& c : n.Children) {
    out.push_back(c.get());
    collect(*c, out);
  }
}

std::vector<TreeNode*> Navigator::nodes() const {
  std::vector<TreeNode*> out;
  collect(root_, out);
  return out;
}

TreeNode* Navigator::next(const TreeNode* n) const {
  if (!n->Children.empty()) return n->Children.front().get();
  // With no child to enter, climb until a node has a following sibling; the root has no parent and
  // ends the climb.
  for (const TreeNode* at = n; at && at->Parent; at = at->Parent) {
    const auto& siblings = at->Parent->Children;
    const int r = at->row();
    if (r + 1 < static_cast<int>(siblings.size()))
      return siblings[static_cast<std::size_t>(r + 1)].get();
  }
  return nullptr;
}

int Navigator::depth(const TreeNode* node) const {
  // Starting at -1 makes a top-level node 0 and its child 1.
  int d = -1;
  for (const TreeNode* at = node; at && at != &root_; at = at->Parent) ++d;
  return d;
}

TreeNode* Navigator::insert(TreeNode* parent, int row, std::string text, int icon) {
  TreeNode* p = parent ? parent : &root_;
  if (row < 0 || row > static_cast<int>(p->Children.size()))
    row = static_cast<int>(p->Children.size());
  // The observer gets the resolved row, so a requested -1 arrives as the real end position.
  if (observer_) observer_->aboutToInsert(parent, row);
  auto node = std::make_unique<TreeNode>();
  node->Text = std::move(text);
  node->setIcon(icon);
  node->Parent = p;
  TreeNode* raw = node.get();
  p->Children.insert(p->Children.begin() + row, std::move(node));
  if (observer_) observer_->inserted(raw);
  return raw;
}

void Navigator::remove(TreeNode* node) {
  if (!node) return;
  std::vector<TreeNode*> gone{node};
  collect(*node, gone);
  // The selection may be on a descendant, so the whole subtree is compared before it is destroyed.
  if (std::find(gone.begin(), gone.end(), selected) != gone.end()) selected = nullptr;
  if (observer_) observer_->aboutToRemove(node);
  auto& siblings = node->Parent->Children;
  siblings.erase(siblings.begin() + node->row());
  if (observer_) observer_->removed();
}

void Navigator::clear() {
  if (observer_) observer_->aboutToReset();
  root_.Children.clear();
  selected = nullptr;
  if (observer_) observer_->reset();
}

void Navigator::iconChanged(TreeNode* node) {
  if (observer_) observer_->changed(node);
}

}  // namespace korvex
